#pragma once

// The program's keystroke source for recording: while a capture runs, the recorder's
// window takes the keyboard (an X11 active grab through Qt, so that Alt+Tab, the Super key
// and every other shortcut of the window manager or another program are recorded instead
// of acted on) and every key event becomes the low-level record the device library's hook
// procedure expects: a Windows virtual-key code with its extended-key flag and the key-down,
// key-up or system-key message. The code comes from the physical key (the evdev code
// behind the native scan code), never from the character the keyboard layout gives it, so
// a French or German layout records the same keys as a US one.
//
// On Wayland a client cannot take the keyboard: only the key events that reach the
// recorder's own window (it has the focus while the user records) are recorded and
// withheld, and the source asks the compositor to hold back its own shortcuts for that
// window while the capture runs (WaylandShortcutsInhibitor). Where the compositor cannot or
// will not, and for an X11 program in a Wayland session (Xwayland's grab does not reach the
// compositor), the recording window shows a one-line hint that desktop shortcuts cannot be
// recorded there; the keys that do reach it are still recorded. Where the platform gives
// no scan code (the offscreen platform of the tests) Qt's key stands in for it, read as
// the key that gives it on a US keyboard.

#include "app/shell/WaylandShortcutsInhibitor.h"
#include "library/hook/KeyboardHook.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QKeyEvent;
class QLabel;
class QTimer;
class QWidget;

// A Windows virtual-key code and whether the key is an extended one (right-hand Ctrl and
// Alt, the navigation block, the arrows, numeric-pad Enter and Divide, the Windows keys).
struct VirtualKey {
    int vk = 0; // 0: the key has none
    bool extended = false;
};

// The one table from physical keys to virtual keys, by Linux input event code (KEY_*).
VirtualKey virtualKeyOfEvdev(int evdevCode);
// The input event code of the key that gives Qt's key on a US keyboard (left-hand
// modifiers; the numeric pad with the keypad modifier); -1 when there is none.
int evdevCodeOfQtKey(int qtKey, bool keypad);

// The keys held down, as the source saw them, for the recorder's question which Shift key
// is down (there is no system-wide key-state query on Linux).
class PhysicalKeys {
public:
    void press(int vk);
    void release(int vk);
    bool isDown(int vk) const;
    // In the form of the Windows key-state query: bit 15 while the key is down, bit 0
    // flipping with every press of it.
    int state(int vk) const;
    // Every key up (a capture starts from nothing held); the flipping bits stay.
    void forgetHeld();

private:
    std::array<unsigned char, 256> down{};
    std::array<unsigned char, 256> toggled{};
};
PhysicalKeys& physicalKeys();

// What one key event becomes: the message (key down 256, key up 257, system key down 260,
// system key up 261 while Alt is held without Ctrl, and for F10) and the record. False for
// an event that gives no record: an auto-repeated release (a held key arrives as repeated
// presses) or a key without a virtual-key code. evdevScanCodes: the event's native scan
// code is an evdev code + 8 (X11 and Wayland); otherwise Qt's key is used. keys tells
// which modifiers are held before this event.
bool keyboardEventOf(const QKeyEvent& e, bool evdevScanCodes, const PhysicalKeys& keys,
                     unsigned& message, KeyboardEventRecord& record);
// Whether this platform's native scan codes are evdev codes + 8.
bool platformScanCodesAreEvdev();

class KeyboardGrabSource : public QObject, public KeystrokeSource {
public:
    KeyboardGrabSource();
    ~KeyboardGrabSource() override;

    // Takes the keyboard for the window registered under the handle (a window of the
    // program) and hands every key event of the program to proc. Keys reach no window of
    // the program while it runs.
    void start(WindowHandle window, KeyboardHookProc proc) override;
    // Lets go of the keyboard. Also happens by itself when the window is hidden or
    // destroyed.
    void stop() override;

    bool running() const { return proc != nullptr; }
    // Whether the window system gave the keyboard to the program (an X11 active grab).
    bool holdsKeyboard() const { return serverGrab; }
    // What the compositor answered to holding back its shortcuts (Wayland).
    WaylandShortcutsInhibitor::State shortcutsHeldBack() const { return inhibitor.state(); }
    // The hint that desktop shortcuts cannot be recorded here, while it is shown.
    const QLabel* shortcutsHint() const;
    // The hint's text in a language.
    static QString shortcutsHintText(const std::string& language);

    // How long the compositor may take to say yes before the hint shows (it still goes
    // away when the yes comes later, e.g. after the user answered the compositor's
    // question).
    static constexpr int kShortcutsAnswerMs = 700;

    // Attempts at taking the keyboard while another program holds it, 100 ms apart.
    static constexpr int kGrabAttempts = 20;
    static constexpr int kGrabRetryMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void grab();
    void holdBackShortcuts();
    void showHint();
    void deliver(unsigned message, const KeyboardEventRecord& record);

    KeyboardHookProc proc = nullptr;
    QPointer<QWidget> window;
    bool serverGrab = false;
    bool evdevCodes = false;
    int attemptsLeft = 0;
    QTimer* retryTimer = nullptr;
    WaylandShortcutsInhibitor inhibitor;
    QTimer* answerTimer = nullptr;
    QPointer<QLabel> hint;
};

// Registers a KeyboardGrabSource with the device library for as long as it lives; the
// program holds one across its run, so a capture that runs when the program ends lets go
// of the keyboard first. (A program that dies loses its X11 grab with its connection.)
class KeyboardGrabRegistration {
public:
    KeyboardGrabRegistration();
    ~KeyboardGrabRegistration();
    KeyboardGrabRegistration(const KeyboardGrabRegistration&) = delete;
    KeyboardGrabRegistration& operator=(const KeyboardGrabRegistration&) = delete;

    KeyboardGrabSource& source() { return *grabSource; }

private:
    std::shared_ptr<KeyboardGrabSource> grabSource;
};
