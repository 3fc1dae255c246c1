// The program's keystroke source: which record a key event becomes (the physical key,
// not the layout's character), and that while a capture runs every key goes to the
// recorder and no key or shortcut reaches a window of the program.

#include "KeyEditorFixture.h"
#include "StoreBuilders.h"

#include "app/shell/KeyboardGrab.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QTest>

namespace {

constexpr std::intptr_t kExtended = 0x01000000;

struct EventCase {
    const char* what;
    QEvent::Type type;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode; // X11 key code: evdev + 8
    bool autoRepeat;
    std::vector<int> held; // virtual keys down before the event
    bool gives;
    unsigned message;
    std::uint32_t vk;
    bool extended;
};

void expectRecord(const EventCase& c, bool evdevScanCodes) {
    SCOPED_TRACE(c.what);
    PhysicalKeys keys;
    for (int vk : c.held)
        keys.press(vk);
    const QKeyEvent e(c.type, c.qtKey, c.modifiers, c.scanCode, 0, 0, QString(), c.autoRepeat);
    unsigned message = 0;
    KeyboardEventRecord r;
    ASSERT_EQ(keyboardEventOf(e, evdevScanCodes, keys, message, r), c.gives);
    if (!c.gives)
        return;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(r.vkCode, c.vk);
    EXPECT_EQ(r.flags, c.extended ? 1u : 0u);
}

const QEvent::Type P = QEvent::KeyPress;
const QEvent::Type R = QEvent::KeyRelease;
const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

} // namespace

TEST(KeyboardGrab, TheScanCodeNamesThePhysicalKey) {
    const EventCase cases[] = {
        // A French layout gives "a" on the key where a US one has Q: it records Q.
        {"Q key giving a", P, Qt::Key_A, kNone, 24, false, {}, true, kKeyDown, 'Q', false},
        {"A key giving q", R, Qt::Key_Q, kNone, 38, false, {}, true, kKeyUp, 'A', false},
        {"German Z key", P, Qt::Key_Z, kNone, 29, false, {}, true, kKeyDown, 'Y', false},
        {"left Shift", P, Qt::Key_Shift, kNone, 50, false, {}, true, kKeyDown, 0xA0, false},
        {"right Shift", P, Qt::Key_Shift, kNone, 62, false, {}, true, kKeyDown, 0xA1, false},
        {"right Ctrl", P, Qt::Key_Control, kNone, 105, false, {}, true, kKeyDown, 0xA3, true},
        {"left Win", P, Qt::Key_Super_L, kNone, 133, false, {}, true, kKeyDown, 0x5B, true},
        {"pad Enter", P, Qt::Key_Enter, kPad, 104, false, {}, true, kKeyDown, 0x0D, true},
        {"Enter", P, Qt::Key_Return, kNone, 36, false, {}, true, kKeyDown, 0x0D, false},
        {"pad Divide", P, Qt::Key_Slash, kPad, 106, false, {}, true, kKeyDown, 0x6F, true},
        {"pad 7 without Num Lock",
         P,
         Qt::Key_Home,
         kPad,
         79,
         false,
         {},
         true,
         kKeyDown,
         0x67,
         false},
        {"Home", P, Qt::Key_Home, kNone, 110, false, {}, true, kKeyDown, 0x24, true},
        {"Left", R, Qt::Key_Left, kNone, 113, false, {}, true, kKeyUp, 0x25, true},
        {"Insert", P, Qt::Key_Insert, kNone, 118, false, {}, true, kKeyDown, 0x2D, true},
        {"Page Down", P, Qt::Key_PageDown, kNone, 117, false, {}, true, kKeyDown, 0x22, true},
        {"key beside left Shift",
         P,
         Qt::Key_Less,
         kNone,
         94,
         false,
         {},
         true,
         kKeyDown,
         0xE2,
         false},
        // A key the table does not know gives nothing, whatever its character.
        {"unknown key", P, Qt::Key_A, kNone, 8 + 240, false, {}, false, 0, 0, false},
        {"no scan code", P, Qt::Key_A, kNone, 0, false, {}, false, 0, 0, false},
        // Held keys repeat as presses; their repeated releases are not passed on.
        {"repeated press", P, Qt::Key_A, kNone, 38, true, {0x41}, true, kKeyDown, 'A', false},
        {"repeated release", R, Qt::Key_A, kNone, 38, true, {0x41}, false, 0, 0, false},
        // System keys: with Alt held and Ctrl not, and F10.
        {"left Alt", P, Qt::Key_Alt, kNone, 64, false, {}, true, kSysKeyDown, 0xA4, false},
        {"Tab with Alt", P, Qt::Key_Tab, kNone, 23, false, {0xA4}, true, kSysKeyDown, 0x09, false},
        {"Tab with Alt released",
         R,
         Qt::Key_Tab,
         kNone,
         23,
         false,
         {0xA5},
         true,
         kSysKeyUp,
         0x09,
         false},
        {"left Alt released",
         R,
         Qt::Key_Alt,
         kNone,
         64,
         false,
         {0xA4},
         true,
         kSysKeyUp,
         0xA4,
         false},
        {"right Alt", P, Qt::Key_AltGr, kNone, 108, false, {}, true, kSysKeyDown, 0xA5, true},
        {"Delete with Ctrl and Alt",
         P,
         Qt::Key_Delete,
         kNone,
         119,
         false,
         {0xA2, 0xA4},
         true,
         kKeyDown,
         0x2E,
         true},
        {"F10", P, Qt::Key_F10, kNone, 76, false, {}, true, kSysKeyDown, 0x79, false},
        {"Tab", P, Qt::Key_Tab, kNone, 23, false, {}, true, kKeyDown, 0x09, false},
    };
    for (const EventCase& c : cases)
        expectRecord(c, true);
}

TEST(KeyboardGrab, WithoutScanCodesQtsKeyStandsForTheUsKey) {
    const EventCase cases[] = {
        {"A", P, Qt::Key_A, kNone, 0, false, {}, true, kKeyDown, 'A', false},
        {"exclamation mark",
         P,
         Qt::Key_Exclam,
         Qt::ShiftModifier,
         0,
         false,
         {},
         true,
         kKeyDown,
         '1',
         false},
        {"Shift", P, Qt::Key_Shift, kNone, 0, false, {}, true, kKeyDown, 0xA0, false},
        {"pad 7", P, Qt::Key_7, kPad, 0, false, {}, true, kKeyDown, 0x67, false},
        {"7", P, Qt::Key_7, kNone, 0, false, {}, true, kKeyDown, '7', false},
        {"pad Enter", R, Qt::Key_Enter, kPad, 0, false, {}, true, kKeyUp, 0x0D, true},
        {"F11", P, Qt::Key_F11, kNone, 0, false, {}, true, kKeyDown, 0x7A, false},
        {"F24", P, Qt::Key_F24, kNone, 0, false, {}, true, kKeyDown, 0x87, false},
        {"Down", P, Qt::Key_Down, kNone, 0, false, {}, true, kKeyDown, 0x28, true},
        {"no such key", P, Qt::Key_Launch0, kNone, 0, false, {}, false, 0, 0, false},
    };
    for (const EventCase& c : cases)
        expectRecord(c, false);
}

// Every key of the program goes to the capture while it runs, as the window system
// delivers it: in this test through Qt's key (the offscreen platform has no scan codes).
TEST_F(KeyEditor, ACaptureTakesEveryKeyOfTheProgramUntilItStops) {
    store->macroLibrary = makeLibrary({{u"m", {u"X Down"}}}, 9);
    store->macroLibrary.children[0].IsAutoInterval = true;
    KeyboardGrabRegistration registration;
    KeyboardGrabSource& source = registration.source();
    auto d = open(50);
    d->show();
    d->activateWindow();
    ASSERT_TRUE(waitFor([&] { return d->isActiveWindow(); }));
    int shortcutFired = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), d.get());
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcutFired; });
    auto deliver = [] {
        QCoreApplication::sendPostedEvents(nullptr, PostedMessageEvent::eventType());
    };
    QTest::keyClick(d->windowHandle(), Qt::Key_F5);
    ASSERT_EQ(shortcutFired, 1); // the shortcut works while nothing is captured

    click(*d, kEditorFirstTab + 1);
    d->cyclesEdit->setFocus();
    click(*d, kEditorRecordMacro);
    EXPECT_TRUE(source.running());
    EXPECT_FALSE(d->cyclesEdit->hasFocus()); // no text box hands keys to an input method
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_F5, Qt::Key_A})
        QTest::keyClick(d->windowHandle(), k);
    QKeyEvent toTheEdit(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier); // sent to a widget
    QCoreApplication::sendEvent(d->cyclesEdit, &toTheEdit);
    deliver();
    EXPECT_TRUE(d->isVisible()); // Esc did not cancel
    EXPECT_EQ(shortcutFired, 1);
    EXPECT_EQ(d->workMacro.items,
              (std::vector<std::u16string>{u"ESC Down", u"ESC UP", u"F5 Down", u"F5 UP", u"A Down",
                                           u"A UP", u"B Down"}));
    EXPECT_EQ(d->cyclesEdit->text(), QStringLiteral("1"));

    // Stopped, keys reach the window again.
    click(*d, kEditorRecordMacro);
    EXPECT_FALSE(source.running());
    QTest::keyClick(d->windowHandle(), Qt::Key_F5);
    deliver();
    EXPECT_EQ(shortcutFired, 2);
    // B was still held when the capture stopped: the macro releases it.
    EXPECT_EQ(d->workMacro.items.size(), 8u);
    EXPECT_EQ(d->workMacro.items.back(), u"B UP");
    QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);

    // A window that goes away ends the capture's hold on the keyboard with it.
    auto e = open(50);
    e->show();
    click(*e, kEditorFirstTab + 1);
    click(*e, kEditorRecordMacro);
    ASSERT_TRUE(source.running());
    e->hide();
    EXPECT_FALSE(source.running());
    click(*e, kEditorRecordMacro);
    click(*e, kEditorRecordMacro);
    ASSERT_TRUE(source.running());
    e.reset();
    EXPECT_FALSE(source.running());
}
