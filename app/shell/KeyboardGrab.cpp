#include "app/shell/KeyboardGrab.h"

#include "app/shell/SkinWindow.h"
#include "app/shell/WindowMessages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if __has_include(<xcb/xcb.h>) && defined(QORVANT_HAVE_XCB)
#include <xcb/xcb.h>
#define QORVANT_X11_FLUSH 1
#endif

namespace {

// Virtual-key codes the source itself looks at.
constexpr int kVkLeftControl = 0xA2;
constexpr int kVkRightControl = 0xA3;
constexpr int kVkLeftAlt = 0xA4;
constexpr int kVkRightAlt = 0xA5;
constexpr int kVkF10 = 0x79;

struct EvdevKey {
    int evdev; // Linux input event code (KEY_*)
    int vk;
    bool extended;
};

// Physical keys by their input event code. A key on the same spot of a French, German
// or US keyboard has the same code, whatever character the layout gives it.
constexpr EvdevKey kEvdevKeys[] = {
    {1, 0x1B, false}, // ESC
    {2, 0x31, false}, // 1 .. 9, 0
    {3, 0x32, false},
    {4, 0x33, false},
    {5, 0x34, false},
    {6, 0x35, false},
    {7, 0x36, false},
    {8, 0x37, false},
    {9, 0x38, false},
    {10, 0x39, false},
    {11, 0x30, false},
    {12, 0xBD, false}, // MINUS
    {13, 0xBB, false}, // EQUAL
    {14, 0x08, false}, // BACKSPACE
    {15, 0x09, false}, // TAB
    {16, 'Q', false},
    {17, 'W', false},
    {18, 'E', false},
    {19, 'R', false},
    {20, 'T', false},
    {21, 'Y', false},
    {22, 'U', false},
    {23, 'I', false},
    {24, 'O', false},
    {25, 'P', false},
    {26, 0xDB, false}, // LEFTBRACE
    {27, 0xDD, false}, // RIGHTBRACE
    {28, 0x0D, false}, // ENTER
    {29, kVkLeftControl, false},
    {30, 'A', false},
    {31, 'S', false},
    {32, 'D', false},
    {33, 'F', false},
    {34, 'G', false},
    {35, 'H', false},
    {36, 'J', false},
    {37, 'K', false},
    {38, 'L', false},
    {39, 0xBA, false}, // SEMICOLON
    {40, 0xDE, false}, // APOSTROPHE
    {41, 0xC0, false}, // GRAVE
    {42, 0xA0, false}, // LEFTSHIFT
    {43, 0xDC, false}, // BACKSLASH
    {44, 'Z', false},
    {45, 'X', false},
    {46, 'C', false},
    {47, 'V', false},
    {48, 'B', false},
    {49, 'N', false},
    {50, 'M', false},
    {51, 0xBC, false}, // COMMA
    {52, 0xBE, false}, // DOT
    {53, 0xBF, false}, // SLASH
    {54, 0xA1, false}, // RIGHTSHIFT
    {55, 0x6A, false}, // KPASTERISK
    {56, kVkLeftAlt, false},
    {57, 0x20, false}, // SPACE
    {58, 0x14, false}, // CAPSLOCK
    {59, 0x70, false}, // F1 .. F10
    {60, 0x71, false},
    {61, 0x72, false},
    {62, 0x73, false},
    {63, 0x74, false},
    {64, 0x75, false},
    {65, 0x76, false},
    {66, 0x77, false},
    {67, 0x78, false},
    {68, kVkF10, false},
    {69, 0x90, true},  // NUMLOCK
    {70, 0x91, false}, // SCROLLLOCK
    // The numeric pad gives its digits whatever the Num Lock state: the physical key.
    {71, 0x67, false}, // KP7
    {72, 0x68, false}, // KP8
    {73, 0x69, false}, // KP9
    {74, 0x6D, false}, // KPMINUS
    {75, 0x64, false}, // KP4
    {76, 0x65, false}, // KP5
    {77, 0x66, false}, // KP6
    {78, 0x6B, false}, // KPPLUS
    {79, 0x61, false}, // KP1
    {80, 0x62, false}, // KP2
    {81, 0x63, false}, // KP3
    {82, 0x60, false}, // KP0
    {83, 0x6E, false}, // KPDOT
    {86, 0xE2, false}, // 102ND, the extra key beside the left Shift
    {87, 0x7A, false}, // F11
    {88, 0x7B, false}, // F12
    {92, 0x1C, false}, // HENKAN
    {94, 0x1D, false}, // MUHENKAN
    {96, 0x0D, true},  // KPENTER
    {97, kVkRightControl, true},
    {98, 0x6F, true}, // KPSLASH
    {99, 0x2C, true}, // SYSRQ (Print Screen)
    {100, kVkRightAlt, true},
    {102, 0x24, true},  // HOME
    {103, 0x26, true},  // UP
    {104, 0x21, true},  // PAGEUP
    {105, 0x25, true},  // LEFT
    {106, 0x27, true},  // RIGHT
    {107, 0x23, true},  // END
    {108, 0x28, true},  // DOWN
    {109, 0x22, true},  // PAGEDOWN
    {110, 0x2D, true},  // INSERT
    {111, 0x2E, true},  // DELETE
    {113, 0xAD, true},  // MUTE
    {114, 0xAE, true},  // VOLUMEDOWN
    {115, 0xAF, true},  // VOLUMEUP
    {119, 0x13, false}, // PAUSE
    {122, 0x15, false}, // HANGEUL
    {123, 0x19, false}, // HANJA
    {125, 0x5B, true},  // LEFTMETA
    {126, 0x5C, true},  // RIGHTMETA
    {127, 0x5D, true},  // COMPOSE (the menu key)
    {128, 0xA9, true},  // STOP
    {140, 0xB7, true},  // CALC
    {142, 0x5F, true},  // SLEEP
    {155, 0xB4, true},  // MAIL
    {156, 0xAB, true},  // BOOKMARKS
    {157, 0xB6, true},  // COMPUTER
    {158, 0xA6, true},  // BACK
    {159, 0xA7, true},  // FORWARD
    {163, 0xB0, true},  // NEXTSONG
    {164, 0xB3, true},  // PLAYPAUSE
    {165, 0xB1, true},  // PREVIOUSSONG
    {166, 0xB2, true},  // STOPCD
    {172, 0xAC, true},  // HOMEPAGE
    {173, 0xA8, true},  // REFRESH
    {183, 0x7C, false}, // F13 .. F24
    {184, 0x7D, false},
    {185, 0x7E, false},
    {186, 0x7F, false},
    {187, 0x80, false},
    {188, 0x81, false},
    {189, 0x82, false},
    {190, 0x83, false},
    {191, 0x84, false},
    {192, 0x85, false},
    {193, 0x86, false},
    {194, 0x87, false},
    {217, 0xAA, true}, // SEARCH
    {226, 0xB5, true}, // MEDIA
};

struct QtKeyPlace {
    int qtKey;
    int evdev;
};

// Where a US keyboard has the key that gives a Qt key, for platforms without scan codes.
constexpr QtKeyPlace kQtKeyPlaces[] = {
    {Qt::Key_Escape, 1},
    {Qt::Key_Exclam, 2},
    {Qt::Key_At, 3},
    {Qt::Key_NumberSign, 4},
    {Qt::Key_Dollar, 5},
    {Qt::Key_Percent, 6},
    {Qt::Key_AsciiCircum, 7},
    {Qt::Key_Ampersand, 8},
    {Qt::Key_Asterisk, 9},
    {Qt::Key_ParenLeft, 10},
    {Qt::Key_ParenRight, 11},
    {Qt::Key_Minus, 12},
    {Qt::Key_Underscore, 12},
    {Qt::Key_Equal, 13},
    {Qt::Key_Plus, 13},
    {Qt::Key_Backspace, 14},
    {Qt::Key_Tab, 15},
    {Qt::Key_Backtab, 15},
    {Qt::Key_Q, 16},
    {Qt::Key_W, 17},
    {Qt::Key_E, 18},
    {Qt::Key_R, 19},
    {Qt::Key_T, 20},
    {Qt::Key_Y, 21},
    {Qt::Key_U, 22},
    {Qt::Key_I, 23},
    {Qt::Key_O, 24},
    {Qt::Key_P, 25},
    {Qt::Key_BracketLeft, 26},
    {Qt::Key_BraceLeft, 26},
    {Qt::Key_BracketRight, 27},
    {Qt::Key_BraceRight, 27},
    {Qt::Key_Return, 28},
    {Qt::Key_Control, 29},
    {Qt::Key_A, 30},
    {Qt::Key_S, 31},
    {Qt::Key_D, 32},
    {Qt::Key_F, 33},
    {Qt::Key_G, 34},
    {Qt::Key_H, 35},
    {Qt::Key_J, 36},
    {Qt::Key_K, 37},
    {Qt::Key_L, 38},
    {Qt::Key_Semicolon, 39},
    {Qt::Key_Colon, 39},
    {Qt::Key_Apostrophe, 40},
    {Qt::Key_QuoteDbl, 40},
    {Qt::Key_QuoteLeft, 41},
    {Qt::Key_AsciiTilde, 41},
    {Qt::Key_Shift, 42},
    {Qt::Key_Backslash, 43},
    {Qt::Key_Bar, 43},
    {Qt::Key_Z, 44},
    {Qt::Key_X, 45},
    {Qt::Key_C, 46},
    {Qt::Key_V, 47},
    {Qt::Key_B, 48},
    {Qt::Key_N, 49},
    {Qt::Key_M, 50},
    {Qt::Key_Comma, 51},
    {Qt::Key_Less, 51},
    {Qt::Key_Period, 52},
    {Qt::Key_Greater, 52},
    {Qt::Key_Slash, 53},
    {Qt::Key_Question, 53},
    {Qt::Key_Alt, 56},
    {Qt::Key_Space, 57},
    {Qt::Key_CapsLock, 58},
    {Qt::Key_NumLock, 69},
    {Qt::Key_ScrollLock, 70},
    {Qt::Key_Enter, 96},
    {Qt::Key_AltGr, 100},
    {Qt::Key_Print, 99},
    {Qt::Key_SysReq, 99},
    {Qt::Key_Home, 102},
    {Qt::Key_Up, 103},
    {Qt::Key_PageUp, 104},
    {Qt::Key_Left, 105},
    {Qt::Key_Right, 106},
    {Qt::Key_End, 107},
    {Qt::Key_Down, 108},
    {Qt::Key_PageDown, 109},
    {Qt::Key_Insert, 110},
    {Qt::Key_Delete, 111},
    {Qt::Key_VolumeMute, 113},
    {Qt::Key_VolumeDown, 114},
    {Qt::Key_VolumeUp, 115},
    {Qt::Key_Pause, 119},
    {Qt::Key_Meta, 125},
    {Qt::Key_Super_L, 125},
    {Qt::Key_Super_R, 126},
    {Qt::Key_Menu, 127},
    {Qt::Key_Stop, 128},
    {Qt::Key_Calculator, 140},
    {Qt::Key_Sleep, 142},
    {Qt::Key_LaunchMail, 155},
    {Qt::Key_Favorites, 156},
    {Qt::Key_Back, 158},
    {Qt::Key_Forward, 159},
    {Qt::Key_MediaNext, 163},
    {Qt::Key_MediaTogglePlayPause, 164},
    {Qt::Key_MediaPlay, 164},
    {Qt::Key_MediaPrevious, 165},
    {Qt::Key_MediaStop, 166},
    {Qt::Key_HomePage, 172},
    {Qt::Key_Refresh, 173},
    {Qt::Key_Search, 217},
};

// The numeric pad's keys, by the key Qt reports with the keypad modifier (digits with Num
// Lock on, navigation keys with it off).
constexpr QtKeyPlace kQtKeypadPlaces[] = {
    {Qt::Key_7, 71},        {Qt::Key_Home, 71},   {Qt::Key_8, 72},      {Qt::Key_Up, 72},
    {Qt::Key_9, 73},        {Qt::Key_PageUp, 73}, {Qt::Key_Minus, 74},  {Qt::Key_4, 75},
    {Qt::Key_Left, 75},     {Qt::Key_5, 76},      {Qt::Key_Clear, 76},  {Qt::Key_6, 77},
    {Qt::Key_Right, 77},    {Qt::Key_Plus, 78},   {Qt::Key_1, 79},      {Qt::Key_End, 79},
    {Qt::Key_2, 80},        {Qt::Key_Down, 80},   {Qt::Key_3, 81},      {Qt::Key_PageDown, 81},
    {Qt::Key_0, 82},        {Qt::Key_Insert, 82}, {Qt::Key_Period, 83}, {Qt::Key_Delete, 83},
    {Qt::Key_Asterisk, 55}, {Qt::Key_Slash, 98},  {Qt::Key_Enter, 96},
};

// Qt sends a request that has no reply with the next batch; letting go of the keyboard
// must reach the server now, not whenever the program next hears from it.
void flushToTheServer() {
#ifdef QORVANT_X11_FLUSH
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        xcb_flush(x11->connection());
#endif
}

} // namespace

VirtualKey virtualKeyOfEvdev(int evdevCode) {
    for (const EvdevKey& k : kEvdevKeys)
        if (k.evdev == evdevCode)
            return {k.vk, k.extended};
    return {};
}

int evdevCodeOfQtKey(int qtKey, bool keypad) {
    if (keypad)
        for (const QtKeyPlace& p : kQtKeypadPlaces)
            if (p.qtKey == qtKey)
                return p.evdev;
    for (const QtKeyPlace& p : kQtKeyPlaces)
        if (p.qtKey == qtKey)
            return p.evdev;
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9)
        return 2 + (qtKey - Qt::Key_1);
    if (qtKey == Qt::Key_0)
        return 11;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F10)
        return 59 + (qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_F11 || qtKey == Qt::Key_F12)
        return 87 + (qtKey - Qt::Key_F11);
    if (qtKey >= Qt::Key_F13 && qtKey <= Qt::Key_F24)
        return 183 + (qtKey - Qt::Key_F13);
    return -1;
}

// --- the keys held down ---

void PhysicalKeys::press(int vk) {
    if (vk < 0 || vk > 255)
        return;
    const auto i = static_cast<std::size_t>(vk);
    if (!down[i])
        toggled[i] ^= 1; // a repeat of a held key is no new press
    down[i] = 1;
}

void PhysicalKeys::release(int vk) {
    if (vk >= 0 && vk <= 255)
        down[static_cast<std::size_t>(vk)] = 0;
}

bool PhysicalKeys::isDown(int vk) const {
    return vk >= 0 && vk <= 255 && down[static_cast<std::size_t>(vk)] != 0;
}

int PhysicalKeys::state(int vk) const {
    if (vk < 0 || vk > 255)
        return 0;
    const auto i = static_cast<std::size_t>(vk);
    return (down[i] ? 0x8000 : 0) | toggled[i];
}

void PhysicalKeys::forgetHeld() {
    down.fill(0);
}

PhysicalKeys& physicalKeys() {
    static PhysicalKeys keys;
    return keys;
}

// --- key events ---

bool platformScanCodesAreEvdev() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("xcb") || p.startsWith(QLatin1String("wayland"));
}

bool keyboardEventOf(const QKeyEvent& e, bool evdevScanCodes, const PhysicalKeys& keys,
                     unsigned& message, KeyboardEventRecord& record) {
    const bool press = e.type() == QEvent::KeyPress;
    if (!press && e.type() != QEvent::KeyRelease)
        return false;
    // Windows reports a held key as repeated presses and one release at the end.
    if (!press && e.isAutoRepeat())
        return false;
    int evdev = -1;
    if (evdevScanCodes) {
        // Only the physical key counts: a scan code the table does not know gives nothing,
        // rather than whatever character the layout puts on that key.
        if (e.nativeScanCode() > 8)
            evdev = static_cast<int>(e.nativeScanCode()) - 8;
    } else {
        evdev = evdevCodeOfQtKey(e.key(), e.modifiers().testFlag(Qt::KeypadModifier));
    }
    const VirtualKey k = virtualKeyOfEvdev(evdev);
    if (k.vk == 0)
        return false;

    // A system key comes with Alt held and Ctrl not (Ctrl+Alt is AltGr on many layouts),
    // and for F10; the Alt key itself counts as held from its press to its release.
    auto held = [&](int a, int b) {
        return keys.isDown(a) || keys.isDown(b) || (press && (k.vk == a || k.vk == b));
    };
    const bool alt = held(kVkLeftAlt, kVkRightAlt);
    const bool control = held(kVkLeftControl, kVkRightControl);
    const bool system = (alt && !control) || k.vk == kVkF10;
    message = press ? (system ? kSysKeyDown : kKeyDown) : (system ? kSysKeyUp : kKeyUp);
    record.vkCode = static_cast<std::uint32_t>(k.vk);
    record.scanCode = evdev >= 0 ? static_cast<std::uint32_t>(evdev) : 0;
    record.flags = k.extended ? 1u : 0u;
    record.time = static_cast<std::uint32_t>(e.timestamp());
    return true;
}

// --- the source ---

KeyboardGrabSource::KeyboardGrabSource() {
    answerTimer = new QTimer(this);
    answerTimer->setSingleShot(true);
    answerTimer->setInterval(kShortcutsAnswerMs);
    connect(answerTimer, &QTimer::timeout, this, [this] {
        if (running() && inhibitor.state() != WaylandShortcutsInhibitor::State::Active)
            showHint();
    });
    inhibitor.onChange = [this](WaylandShortcutsInhibitor::State state) {
        if (!running())
            return;
        if (state == WaylandShortcutsInhibitor::State::Active)
            delete hint;
        else if (state == WaylandShortcutsInhibitor::State::Withdrawn)
            showHint();
    };
    retryTimer = new QTimer(this);
    retryTimer->setInterval(kGrabRetryMs);
    connect(retryTimer, &QTimer::timeout, this, [this] {
        if (window && window->windowHandle())
            serverGrab = window->windowHandle()->setKeyboardGrabEnabled(true);
        if (serverGrab || --attemptsLeft <= 0)
            retryTimer->stop();
    });
}

KeyboardGrabSource::~KeyboardGrabSource() {
    stop();
}

void KeyboardGrabSource::start(WindowHandle handle, KeyboardHookProc hookProc) {
    stop();
    QWidget* w = dynamic_cast<QWidget*>(MessageBridge::target(handle));
    proc = hookProc;
    evdevCodes = platformScanCodesAreEvdev();
    // Keys held before the capture are not part of it.
    physicalKeys().forgetHeld();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    window = w;
    if (!window)
        return;
    connect(window, &QObject::destroyed, this, &KeyboardGrabSource::stop);
    // A text box with the focus would hand keys to an input method before they are key
    // events; the window itself takes no input method.
    if (QWidget* focus = window->focusWidget())
        focus->clearFocus();
    grab();
    holdBackShortcuts();
}

void KeyboardGrabSource::holdBackShortcuts() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        inhibitor.inhibit(window->windowHandle());
        if (inhibitor.state() == WaylandShortcutsInhibitor::State::Asked)
            answerTimer->start();
        else if (inhibitor.state() != WaylandShortcutsInhibitor::State::Active)
            showHint();
    } else if (platform == QLatin1String("xcb") &&
               (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))) {
        // Xwayland: the X11 grab keeps the keys from other X11 programs, but the compositor
        // sees them first, and an X11 program has no Wayland surface to ask for.
        showHint();
    }
}

QString KeyboardGrabSource::shortcutsHintText(const std::string& language) {
    return language == "zh-CN"
               ? QStringLiteral("此处无法录制桌面快捷键：桌面会先执行它们。")
               : QStringLiteral(
                     "Desktop shortcuts can't be recorded here: the desktop acts on them.");
}

const QLabel* KeyboardGrabSource::shortcutsHint() const {
    return hint.data();
}

void KeyboardGrabSource::showHint() {
    if (!window || hint)
        return;
    const auto* skin = dynamic_cast<const SkinWindow*>(window.data());
    hint = new QLabel(shortcutsHintText(skin ? skin->language() : std::string("en-US")), window);
    hint->setObjectName(QStringLiteral("shortcutsHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint->setStyleSheet(
        QStringLiteral("QLabel { color: rgb(255, 190, 80); background: transparent; }"));
    // One line along the window's bottom edge, below every control of the key editor
    // (the last 16 of its 370 design pixels).
    const QRect r = window->rect();
    const int top = r.height() * 353 / 370;
    const int bottom = r.height() * 368 / 370;
    QFont f = hint->font();
    f.setPixelSize(std::max(8, (bottom - top) * 4 / 5));
    hint->setFont(f);
    hint->setGeometry(r.width() / 40, top, r.width() - r.width() / 20, bottom - top);
    hint->show();
    hint->raise();
}

void KeyboardGrabSource::grab() {
    // Only X11 hands the keyboard to one client; other platforms have no such grab (and
    // say so on every attempt), there the program's own windows are what is withheld.
    QWindow* native = window->windowHandle();
    if (!native || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    serverGrab = native->setKeyboardGrabEnabled(true);
    // Another program may hold the keyboard for a moment (a menu it shows, a drag).
    if (!serverGrab) {
        attemptsLeft = kGrabAttempts;
        retryTimer->start();
    }
}

void KeyboardGrabSource::stop() {
    retryTimer->stop();
    answerTimer->stop();
    inhibitor.release();
    delete hint;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (window) {
        disconnect(window, &QObject::destroyed, this, &KeyboardGrabSource::stop);
        if (serverGrab && window->windowHandle()) {
            window->windowHandle()->setKeyboardGrabEnabled(false);
            flushToTheServer();
        }
    }
    window = nullptr;
    serverGrab = false;
    proc = nullptr;
}

bool KeyboardGrabSource::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // Claimed for the focus widget, so that no shortcut of the program fires.
        e->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        unsigned message = 0;
        KeyboardEventRecord record;
        if (keyboardEventOf(*static_cast<QKeyEvent*>(e), evdevCodes, physicalKeys(), message,
                            record))
            deliver(message, record);
        return true; // every key belongs to the capture
    }
    case QEvent::Hide:
        if (watched == window)
            stop();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

void KeyboardGrabSource::deliver(unsigned message, const KeyboardEventRecord& record) {
    if (message == kKeyUp || message == kSysKeyUp)
        physicalKeys().release(static_cast<int>(record.vkCode));
    else
        physicalKeys().press(static_cast<int>(record.vkCode));
    if (proc)
        proc(0, message, &record);
}

KeyboardGrabRegistration::KeyboardGrabRegistration()
    : grabSource(std::make_shared<KeyboardGrabSource>()) {
    setKeystrokeSource(grabSource);
}

KeyboardGrabRegistration::~KeyboardGrabRegistration() {
    // Stops the source first when a capture still runs.
    setKeystrokeSource(nullptr);
}
