// Recording under a real X server: the program's keystroke source takes the keyboard,
// xdotool types as a user would (through the server, as the keyboard would), and the
// recorder gets the virtual-key codes of the physical keys, whatever the layout, with
// Alt+Tab recorded rather than acted on. The test starts its own Xvfb on a free display;
// where Xvfb cannot start it says why and skips.

#include "StoreBuilders.h"
#include "WindowTestSupport.h"

#include "app/shell/KeyboardGrab.h"
#include "app/shell/WindowMessages.h"
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"
#include "library/hook/KeyboardHook.h"

#include <QApplication>
#include <QProcess>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define QORVANT_TEST_XCB 1
#endif

namespace {

// The program of that name on the search path; empty when there is none.
std::string onPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, to - from) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return {};
}

// An Xvfb of the test's own, gone with it.
class Xvfb {
public:
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    // Developers keep their own servers on :0 to :30: the test looks from :100 on,
    // starting at a place drawn from its process id so that runs side by side rarely meet.
    bool start(std::string& why) {
        const std::string program = onPath("Xvfb");
        if (program.empty()) {
            why = "Xvfb is not installed (scripts/deps.sh installs it)";
            return false;
        }
        for (int attempt = 0; attempt < 40; ++attempt) {
            const int n = 100 + static_cast<int>((getpid() + attempt * 37) % 800);
            struct stat st;
            if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0 ||
                stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0)
                continue;
            if (startOn(program, n))
                return true;
        }
        why = "Xvfb did not start on any of 40 free displays from :100 on";
        return false;
    }

    int display = -1;

private:
    // Xvfb writes the display number to -displayfd once it takes connections.
    bool startOn(const std::string& program, int n) {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const pid_t child = fork();
        if (child < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that dies takes its server along
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string displayArg = ":" + std::to_string(n);
            const std::string fdArg = std::to_string(fds[1]);
            execl(program.c_str(), "Xvfb", displayArg.c_str(), "-displayfd", fdArg.c_str(),
                  "-screen", "0", "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number comes in two writes, the digits and then a newline; closing the pipe
        // before the newline is in would make the second fail and the server quit.
        std::string written;
        pollfd p{fds[0], POLLIN, 0};
        char buffer[16];
        while (written.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1) {
            const ssize_t got = read(fds[0], buffer, sizeof(buffer));
            if (got <= 0)
                break;
            written.append(buffer, static_cast<std::size_t>(got));
        }
        close(fds[0]);
        const bool ready = written.find('\n') != std::string::npos;
        if (ready && std::atoi(written.c_str()) == n) {
            pid = child;
            display = n;
            return true;
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return false;
    }

    pid_t pid = -1;
};

bool xServer = false;
std::string skipReason;

// Runs a tool of the X server's on the test's display; true when it succeeded.
bool runTool(const QString& program, const QStringList& args) {
    return QProcess::execute(program, args) == 0;
}

// Types keys through the server, a little apart as fingers would.
bool xdotoolKeys(const QStringList& keys) {
    return runTool(
        QStringLiteral("xdotool"),
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys);
}

// Whether another client of the server could take the keyboard now; it gives it back at
// once.
bool keyboardFree() {
#ifdef QORVANT_TEST_XCB
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool granted = false;
    if (!xcb_connection_has_error(c)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_grab_keyboard_cookie_t cookie = xcb_grab_keyboard(
            c, 0, screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(c, cookie, nullptr);
        granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (granted) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            xcb_flush(c);
        }
    }
    xcb_disconnect(c);
    return granted;
#else
    return false;
#endif
}

using Messages = std::vector<std::pair<std::uintptr_t, std::intptr_t>>;

// A window of the program that the hook reports to.
class Probe : public QWidget, public MessageTarget {
public:
    Probe() : handle(MessageBridge::registerWindow(this)) { resize(240, 120); }
    ~Probe() override { MessageBridge::unregisterWindow(handle); }
    void handlePostedMessage(unsigned msg, std::uintptr_t w, std::intptr_t l) override {
        if (msg == kMsgHookKey)
            got.emplace_back(w, l);
    }
    const WindowHandle handle;
    Messages got;
};

constexpr std::intptr_t X = 0x01000000; // extended key
constexpr std::uintptr_t kUp = 0x80000000u, kSys = 0x40000000u;

class X11 : public WindowFixture {
protected:
    void SetUp() override {
        if (!xServer)
            GTEST_SKIP() << skipReason;
        WindowFixture::SetUp();
        store->scale = 1.0f;
        store->language = "en-US";
        store->resetToDefaults();
    }
    void TearDown() override {
        if (!xServer)
            return;
        runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        WindowFixture::TearDown();
    }
    static bool exposed(QWidget& w) {
        w.show();
        return waitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); });
    }
    // Presses a record of a window with the X server's pointer, as a user clicks.
    static bool clickWithThePointer(SkinWindow& w, int id) {
        const SkinButton* b = nullptr;
        for (const SkinButton& r : w.buttons)
            if (r.id == id && !r.isLabel)
                b = &r;
        if (!b)
            return false;
        const qreal ratio = w.devicePixelRatioF();
        const QPoint at = w.mapToGlobal(QPoint(static_cast<int>(centre(*b).x() / ratio),
                                               static_cast<int>(centre(*b).y() / ratio)));
        return runTool(QStringLiteral("xdotool"),
                       {QStringLiteral("mousemove"), QString::number(at.x()),
                        QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
};

} // namespace

TEST_F(X11, KeysArriveAsThePhysicalKeysVirtualKeysAndNoOneElseGetsThem) {
    KeyboardGrabRegistration registration;
    Probe probe;
    ASSERT_TRUE(exposed(probe));
    ASSERT_TRUE(keyboardFree());
    InstallHook(probe.handle);
    ASSERT_TRUE(waitFor([&] { return registration.source().holdsKeyboard(); }));
    EXPECT_FALSE(keyboardFree()); // the window manager's shortcuts never see a key now

    ASSERT_TRUE(xdotoolKeys({"q", "Control_R", "Shift_R", "KP_Enter", "KP_Divide", "Left", "Delete",
                             "Super_L", "alt+Tab"}));
    // xdotool sets a modifier's state with its left-hand key, so a right-hand Ctrl or
    // Shift comes with the left one; both arrive, each with its own code. It lets go of
    // Alt before Tab, and the Tab released without Alt is no system key.
    const Messages expected = {
        {'Q', 0},
        {kUp | 'Q', 0},
        {0xA2, 0},
        {0xA3, X},
        {kUp | 0xA2, 0},
        {kUp | 0xA3, X},
        {0xA0, 0},
        {0xA1, 0},
        {kUp | 0xA0, 0},
        {kUp | 0xA1, 0},
        {0x0D, X},
        {kUp | 0x0D, X},
        {0x6F, X},
        {kUp | 0x6F, X},
        {0x25, X},
        {kUp | 0x25, X},
        {0x2E, X},
        {kUp | 0x2E, X},
        {0x5B, X},
        {kUp | 0x5B, X},
        {kSys | 0xA4, 0},
        {kSys | 0x09, 0},
        {kUp | kSys | 0xA4, 0},
        {kUp | 0x09, 0},
    };
    waitFor([&] { return probe.got.size() >= expected.size(); }, 15000);
    EXPECT_EQ(probe.got, expected);

    UninstallHook();
    EXPECT_FALSE(registration.source().running());
    EXPECT_TRUE(waitFor(keyboardFree)); // given back
    probe.got.clear();
    ASSERT_TRUE(xdotoolKeys({"q"}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.got.empty());
}

TEST_F(X11, TheSameKeyRecordsTheSameCodeInEveryLayout) {
    KeyboardGrabRegistration registration;
    Probe probe;
    ASSERT_TRUE(exposed(probe));
    InstallHook(probe.handle);
    ASSERT_TRUE(waitFor([&] { return registration.source().holdsKeyboard(); }));
    struct Case {
        const char* layout;
        QStringList typed; // characters of that layout
        std::vector<int> vks;
    };
    // French: a and q, z and w change places; German: z and y.
    const Case cases[] = {
        {"us", {"a", "q", "z", "y"}, {'A', 'Q', 'Z', 'Y'}},
        {"fr", {"a", "q", "z", "w"}, {'Q', 'A', 'W', 'Z'}},
        {"de", {"z", "y"}, {'Y', 'Z'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_TRUE(runTool(QStringLiteral("setxkbmap"), {QString::fromLatin1(c.layout)}))
            << "setxkbmap (x11-xkb-utils) could not set the layout";
        probe.got.clear();
        ASSERT_TRUE(xdotoolKeys(c.typed));
        waitFor([&] { return probe.got.size() >= 2 * c.vks.size(); }, 15000);
        Messages expected;
        for (int vk : c.vks) {
            expected.emplace_back(vk, 0);
            expected.emplace_back(kUp | static_cast<std::uintptr_t>(vk), 0);
        }
        EXPECT_EQ(probe.got, expected);
    }
    UninstallHook();
}

TEST_F(X11, TheEditorRecordsAMacroTypedOnTheKeyboard) {
    KeyboardGrabRegistration registration;
    store->macroLibrary = makeLibrary({{u"m", {u"X Down"}}}, 9);
    store->currentKey = 50;
    CZT40DialogKeyMapSettings d(*store, nullptr);
    d.setUp();
    d.selectCategory(1);
    ASSERT_TRUE(exposed(d));

    ASSERT_TRUE(clickWithThePointer(d, kEditorRecordMacro));
    ASSERT_TRUE(waitFor([&] { return d.recorderState().recordingMacro == 1; }));
    ASSERT_TRUE(waitFor([&] { return registration.source().holdsKeyboard(); }));
    EXPECT_FALSE(keyboardFree());
    ASSERT_TRUE(xdotoolKeys({"a", "b", "Shift_R", "alt+Tab", "Escape"}));
    // (xdotool presses the left Shift along with the right one, see above.)
    const std::vector<std::u16string> keys = {
        u"A Down",      u"A UP",      u"B Down",    u"B UP",      u"LSHIFT Down",
        u"RSHIFT Down", u"LSHIFT UP", u"RSHIFT UP", u"LALT Down", u"TAB Down",
        u"LALT UP",     u"TAB UP",    u"ESC Down",  u"ESC UP"};
    waitFor([&] { return d.workMacro.items.size() >= 2 * keys.size() - 1; }, 15000);
    EXPECT_TRUE(d.isVisible()); // Escape did not cancel

    ASSERT_TRUE(clickWithThePointer(d, kEditorRecordMacro)); // the next click stops it
    ASSERT_TRUE(waitFor([&] { return d.recorderState().recordingMacro == 0; }));
    EXPECT_TRUE(waitFor(keyboardFree));
    const std::vector<std::u16string>& items = d.workMacro.items;
    ASSERT_EQ(items.size(), 2 * keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(items[2 * i], keys[i]);
        EXPECT_EQ(items[2 * i + 1].front(), u'<'); // a delay after every key
    }
    EXPECT_EQ(items.back(), u"<50 ms>");

    // Closing the window in the middle of a capture gives the keyboard back.
    ASSERT_TRUE(clickWithThePointer(d, kEditorRecordMacro));
    ASSERT_TRUE(waitFor([&] { return !keyboardFree(); }));
    d.close();
    EXPECT_TRUE(waitFor(keyboardFree));
}

TEST_F(X11, TheProgramsEndGivesTheKeyboardBack) {
    auto registration = std::make_unique<KeyboardGrabRegistration>();
    Probe probe;
    ASSERT_TRUE(exposed(probe));
    InstallHook(probe.handle);
    ASSERT_TRUE(waitFor([&] { return !keyboardFree(); }));
    registration.reset(); // what the program does on its way out
    EXPECT_TRUE(waitFor(keyboardFree));
    UninstallHook();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Xvfb server;
    // The keys are typed and the layouts set by the X server's own tools.
    for (const char* tool : {"xdotool", "setxkbmap"})
        if (onPath(tool).empty())
            skipReason = std::string(tool) + " is not installed (scripts/deps.sh installs it)";
#ifndef QORVANT_TEST_XCB
    skipReason = "built without the xcb headers (scripts/deps.sh installs libxcb1-dev)";
#endif
    if (!::testing::GTEST_FLAG(list_tests) && skipReason.empty() && server.start(skipReason)) {
        xServer = true;
        setenv("DISPLAY", (":" + std::to_string(server.display)).c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        MessageBridge bridge;
        status = RUN_ALL_TESTS();
    }
    return status;
}
