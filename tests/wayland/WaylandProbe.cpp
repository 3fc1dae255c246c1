// The test's eyes and hands in a sway session: which windows there are (from
// `swaymsg -t get_tree`), what a screenshot shows around them, and a pointer and keyboard
// through wayvnc's virtual devices (a minimal VNC client on wayvnc's unix socket).
//
//     wayland-probe windows TREE.json
//         one line per client window: "<x> <y> <width> <height> <focused> <shell>
//         <X11 window> <X11 window it is transient for> <title>" (0 for what a native Wayland
//         window does not show), in the order sway lists them
//     wayland-probe check SHOT.png X Y W H SCALE KEY BACKGROUND
//         the window at X Y W H (layout pixels) on a screenshot taken at SCALE: counts
//         pixels of the colour key in and around it (KEY as RRGGBB) and tells whether its
//         four corners show the BACKGROUND (RRGGBB; or @BEFORE.png, a shot of the window
//         below before this one opened); exit status 0 when both are clean
//     wayland-probe colour SHOT.png X Y W H SCALE RRGGBB
//         prints how many pixels of the area are within a few steps of the colour
//     wayland-probe leaning SHOT.png X Y W H SCALE RRGGBB
//         prints how many pixels of the area lean far to the colour's strongest channel
//         (text drawn small and smoothed is seldom exactly its colour)
//     wayland-probe differ A.png B.png X Y W H SCALE
//         prints the share (per cent) of the area's pixels that differ between two shots
//     wayland-probe vnc SOCKET COMMAND...
//         click X Y | press X Y | release X Y | key KEYSYM down|up | sleep MS
//         (X Y in output pixels)

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void listWindows(const QJsonObject& node, std::vector<QJsonObject>& out) {
    for (const char* list : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(list)).toArray()) {
            const QJsonObject c = child.toObject();
            if (c.contains(QLatin1String("pid")) && c.value(QLatin1String("pid")).toInt() > 0)
                out.push_back(c);
            listWindows(c, out);
        }
}

int windows(const char* path) {
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    std::vector<QJsonObject> found;
    listWindows(QJsonDocument::fromJson(f.readAll()).object(), found);
    for (const QJsonObject& w : found) {
        const QJsonObject r = w.value(QLatin1String("rect")).toObject();
        const QJsonObject x11 = w.value(QLatin1String("window_properties")).toObject();
        std::printf("%d %d %d %d %d %s %lld %lld %s\n", r.value(QLatin1String("x")).toInt(),
                    r.value(QLatin1String("y")).toInt(), r.value(QLatin1String("width")).toInt(),
                    r.value(QLatin1String("height")).toInt(),
                    w.value(QLatin1String("focused")).toBool() ? 1 : 0,
                    qPrintable(w.value(QLatin1String("shell")).toString()),
                    static_cast<long long>(w.value(QLatin1String("window")).toDouble()),
                    static_cast<long long>(x11.value(QLatin1String("transient_for")).toDouble()),
                    qPrintable(w.value(QLatin1String("name")).toString()));
    }
    return 0;
}

QRgb parseColour(const char* s) {
    return 0xFF000000u | static_cast<QRgb>(std::strtoul(s, nullptr, 16));
}

bool near(QRgb a, QRgb b, int steps) {
    return std::abs(qRed(a) - qRed(b)) <= steps && std::abs(qGreen(a) - qGreen(b)) <= steps &&
           std::abs(qBlue(a) - qBlue(b)) <= steps;
}

// A pixel that leans to the key: its strongest channel is the key's and stands out from
// the others by far more than the grey skin's edges ever do.
bool keyTinted(QRgb p, QRgb key) {
    const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
    const int k[3] = {qRed(key), qGreen(key), qBlue(key)};
    int strongest = 0;
    for (int i = 1; i < 3; ++i)
        if (k[i] > k[strongest])
            strongest = i;
    int others = 0;
    for (int i = 0; i < 3; ++i)
        if (i != strongest)
            others = std::max(others, c[i]);
    return c[strongest] - others > 120;
}

QRect physical(char** a, double scale) {
    const double x = std::atof(a[0]), y = std::atof(a[1]), w = std::atof(a[2]), h = std::atof(a[3]);
    return QRect(static_cast<int>(x * scale), static_cast<int>(y * scale),
                 static_cast<int>(w * scale), static_cast<int>(h * scale));
}

int check(char** a) {
    const QImage shot = QImage(QString::fromLocal8Bit(a[0])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull())
        return 2;
    const QRect r = physical(a + 1, std::atof(a[5]));
    const QRgb key = parseColour(a[6]);
    // Over another window (BACKGROUND "@SHOT.png", a shot of it alone) what shows through
    // the outline is that window's: only pixels that were not there before count.
    const bool anyBackground = a[7][0] == '@';
    const QRgb background = anyBackground ? 0 : parseColour(a[7]);
    const QImage before =
        anyBackground
            ? QImage(QString::fromLocal8Bit(a[7] + 1)).convertToFormat(QImage::Format_RGB32)
            : QImage();
    if (anyBackground && before.size() != shot.size())
        return 2;
    // The key lies along the outline (the skins draw their own key-coloured marks inside,
    // such as the legend's blue and red squares): a band from 4 pixels outside the window
    // to 8 inside.
    const QRect around = (anyBackground ? r : r.adjusted(-4, -4, 4, 4)).intersected(shot.rect());
    const QRect body = r.adjusted(8, 8, -8, -8);
    int keyPixels = 0;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            if (!body.contains(x, y) && keyTinted(shot.pixel(x, y), key) &&
                (before.isNull() || !keyTinted(before.pixel(x, y), key)))
                ++keyPixels;
    // A window over another shows that one at its corners: then only the key counts.
    int cornersShown = anyBackground ? 4 : 0;
    const QPoint corners[] = {r.topLeft() + QPoint(1, 1), QPoint(r.right() - 1, r.top() + 1),
                              QPoint(r.left() + 1, r.bottom() - 1), r.bottomRight() - QPoint(1, 1)};
    for (const QPoint& c : corners)
        if (!anyBackground && shot.rect().contains(c) && near(shot.pixel(c), background, 8))
            ++cornersShown;
    const bool inside = shot.rect().contains(r);
    std::printf("key-pixels %d corners-showing-background %d/4 inside-output %d\n", keyPixels,
                cornersShown, inside ? 1 : 0);
    return keyPixels == 0 && cornersShown == 4 && inside ? 0 : 1;
}

int colour(char** a, bool leaning) {
    const QImage shot = QImage(QString::fromLocal8Bit(a[0])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull())
        return 2;
    const QRect r = physical(a + 1, std::atof(a[5])).intersected(shot.rect());
    const QRgb want = parseColour(a[6]);
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (leaning ? keyTinted(shot.pixel(x, y), want) : near(shot.pixel(x, y), want, 40))
                ++n;
    std::printf("%d\n", n);
    return 0;
}

int differ(char** a) {
    const QImage one = QImage(QString::fromLocal8Bit(a[0])).convertToFormat(QImage::Format_RGB32);
    const QImage two = QImage(QString::fromLocal8Bit(a[1])).convertToFormat(QImage::Format_RGB32);
    if (one.isNull() || one.size() != two.size())
        return 2;
    const QRect r = physical(a + 2, std::atof(a[6])).intersected(one.rect());
    long n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!near(one.pixel(x, y), two.pixel(x, y), 24))
                ++n;
    const long all = static_cast<long>(r.width()) * r.height();
    std::printf("%ld\n", all > 0 ? n * 100 / all : 100);
    return 0;
}

// --- a VNC client just large enough for wayvnc's pointer and keyboard ---

bool readAll(int fd, void* buffer, std::size_t n) {
    auto* p = static_cast<char*>(buffer);
    while (n > 0) {
        const ssize_t got = read(fd, p, n);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const void* buffer, std::size_t n) {
    return write(fd, buffer, n) == static_cast<ssize_t>(n);
}

int connectVnc(const char* path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return -1;
    char version[12];
    if (!readAll(fd, version, 12) || !writeAll(fd, "RFB 003.008\n", 12))
        return -1;
    unsigned char count = 0;
    if (!readAll(fd, &count, 1) || count == 0)
        return -1;
    std::vector<unsigned char> types(count);
    if (!readAll(fd, types.data(), count))
        return -1;
    const unsigned char none = 1;
    std::uint32_t result = 1;
    const unsigned char shared = 1;
    if (!writeAll(fd, &none, 1) || !readAll(fd, &result, 4) || result != 0 ||
        !writeAll(fd, &shared, 1))
        return -1;
    unsigned char init[24];
    if (!readAll(fd, init, 24))
        return -1;
    const std::uint32_t nameLength = (std::uint32_t(init[20]) << 24) |
                                     (std::uint32_t(init[21]) << 16) |
                                     (std::uint32_t(init[22]) << 8) | init[23];
    std::vector<char> name(nameLength);
    if (!readAll(fd, name.data(), nameLength))
        return -1;
    return fd;
}

bool pointer(int fd, int mask, int x, int y) {
    const unsigned char m[6] = {5,
                                static_cast<unsigned char>(mask),
                                static_cast<unsigned char>(x >> 8),
                                static_cast<unsigned char>(x),
                                static_cast<unsigned char>(y >> 8),
                                static_cast<unsigned char>(y)};
    return writeAll(fd, m, sizeof m);
}

bool key(int fd, std::uint32_t keysym, bool down) {
    const unsigned char m[8] = {4,
                                static_cast<unsigned char>(down ? 1 : 0),
                                0,
                                0,
                                static_cast<unsigned char>(keysym >> 24),
                                static_cast<unsigned char>(keysym >> 16),
                                static_cast<unsigned char>(keysym >> 8),
                                static_cast<unsigned char>(keysym)};
    return writeAll(fd, m, sizeof m);
}

void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int vnc(int argc, char** argv) {
    const int fd = connectVnc(argv[0]);
    if (fd < 0) {
        std::fprintf(stderr, "wayland-probe: no VNC session on %s\n", argv[0]);
        return 2;
    }
    // wayvnc makes its virtual pointer and keyboard when a client connects; the
    // compositor announces them to its clients first.
    pause(300);
    for (int i = 1; i < argc;) {
        const std::string c = argv[i];
        if ((c == "click" || c == "press" || c == "release" || c == "move") && i + 2 < argc) {
            const int x = std::atoi(argv[i + 1]);
            const int y = std::atoi(argv[i + 2]);
            pointer(fd, 0, x, y);
            pause(120);
            if (c == "click" || c == "press") {
                pointer(fd, 1, x, y);
                pause(120);
            }
            if (c == "click" || c == "release") {
                pointer(fd, 0, x, y);
                pause(120);
            }
            i += 3;
        } else if (c == "key" && i + 2 < argc) {
            key(fd, static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 0)),
                std::string(argv[i + 2]) == "down");
            pause(80);
            i += 3;
        } else if (c == "sleep" && i + 1 < argc) {
            pause(std::atoi(argv[i + 1]));
            i += 2;
        } else {
            std::fprintf(stderr, "wayland-probe: unknown VNC command %s\n", c.c_str());
            close(fd);
            return 2;
        }
    }
    pause(200);
    close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "windows" && argc == 3)
        return windows(argv[2]);
    if (command == "check" && argc == 10)
        return check(argv + 2);
    if ((command == "colour" || command == "leaning") && argc == 9)
        return colour(argv + 2, command == "leaning");
    if (command == "differ" && argc == 9)
        return differ(argv + 2);
    if (command == "vnc" && argc >= 3)
        return vnc(argc - 2, argv + 2);
    std::fputs("usage: wayland-probe windows TREE | check SHOT X Y W H SCALE KEY BACKGROUND |\n"
               "       colour|leaning SHOT X Y W H SCALE RRGGBB | differ A B X Y W H SCALE |\n"
               "       vnc SOCKET COMMAND...\n",
               stderr);
    return 2;
}
