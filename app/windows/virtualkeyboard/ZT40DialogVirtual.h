#pragma once

// The virtual keyboard picker: a modal on-screen keyboard on which the key assignment
// editor lets the user pick one key (mode 1) or a combination of up to six keys (mode 2)
// with the mouse. The pick travels through the store as device key codes: pickedCode in
// mode 1, pickedCodes[0..pickedCount-1] in picking order in mode 2. A read-only text box
// names the pick as it grows.
//
// The caller sets pickMode (and, for mode 1, the preselected pickedCode in the store),
// runs exec() and reads the store when the result is Accepted. The store keeps the pick
// also after Cancel; callers ignore it then.

#include "app/shell/SkinWindow.h"
#include "app/windows/virtualkeyboard/VirtualRecords.h"

#include <string>

class ConfigStore;
class QPlainTextEdit;
class QTimer;

class ZT40DialogVirtual : public SkinWindow {
public:
    // After a release the click waits this long for a double click before it acts.
    static constexpr int kSingleClickWaitMs = 100;
    // A double click waits at most this long for the button's release before it acts.
    static constexpr int kDoubleClickWaitMs = 300;

    ZT40DialogVirtual(ConfigStore& store, QWidget* owner);
    ~ZT40DialogVirtual() override;

    // 1 single key, 2 combination (any other value acts as 1). Set before the modal run.
    int pickMode = 1;
    // Control 1001; exists after set-up.
    QPlainTextEdit* pickBox = nullptr;

    // Set-up, then the modal run. Accepted: OK or a double click on a key in mode 1.
    int exec() override;
    // Set-up without the modal run (tests, screenshots). Runs once.
    void setUp();
    void done(int result) override;

    // The text the pick box shows for the store's current pick in its language.
    static std::u16string pickText(const ConfigStore& store, int mode);
    // The first key record with a device key code (nullptr when none).
    SkinButton* keyRecord(int code);

    // A double click of the left button at a client point, as the mouse delivers it.
    void doubleClickAt(QPoint clientPoint);
    // Whether a released click is still waiting for a possible double click, and whether
    // a double click is waiting for its release.
    bool clickPending() const;
    bool doubleClickPending() const { return doublePending; }
    // The ends of the two waits; the timers call them, tests may call them earlier.
    void singleClickWaitEnded();
    void doubleClickWaitEnded();

protected:
    float skinScale() const override;
    std::string skinLanguage() const override;
    void onLeftButtonUp(QPoint clientPoint) override;
    SkinMark markOf(const SkinButton& b) const override {
        return !b.isLabel && b.id == kVirtualClose ? SkinMark::Close : SkinMark::None;
    }
    void beforePaint() override { refreshPickBox(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void runClick(QPoint clientPoint);
    void finishDoubleClick();
    void refreshPickBox();

    ConfigStore& store;
    bool setUpDone = false;
    QTimer* clickTimer = nullptr;
    QPoint clickPoint;
    QTimer* doubleTimer = nullptr;
    QPoint doublePoint;
    bool doublePending = false;
    bool awaitingRelease = false;
    std::u16string shownText;
};
