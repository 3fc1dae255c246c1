#pragma once

// The keystroke recorder of the key assignment editor: it captures the single key, the
// keys of a combination, a macro or an emulation from the keyboard, picks a combination
// on the virtual keyboard, and edits the items and play options of the working lists.
//
// The recorder keeps its own state (RecorderState) and reaches the editor only through
// KeyRecorderHost: the working lists and the library entry each came from, the in-place
// editor, and telling the window what changed. A capture takes the keyboard through the
// device library's hook (InstallHook with the host's window); every key then arrives as
// message 1126 until the next left-button release in the window stops it. Every change of
// a working list is stored into the library entry the list was loaded from (the host's
// writeBack), except the "<50 ms>" that ends a recording with recorded delays.

#include "app/config/ListRecord.h"
#include "app/windows/keyeditor/KeyEditorLimits.h"
#include "library/platform/Messages.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class ConfigStore;
class QWidget;

// What the recorder holds between keystrokes.
struct RecorderState {
    // Which capture runs (at most one).
    int recordingSingle = 0;
    int recordingCombo = 0;
    int recordingMacro = 0;
    int recordingEmulation = 0;
    // The editor's in-place editor is open over a delay of the macro (the editor closes
    // it and clears this).
    int editingDelay = 0;
    // The last key code taken (with 512 for a release); -1 before the first.
    int lastEventCode = -1;
    // The clock at the last key taken; 0 before the first of a capture.
    long long lastEventTime = 0;
    // Which virtual keys are down, as the capture has seen them.
    unsigned char keyDownState[256] = {};
    // The macro item row the item menu was opened on.
    int menuRow = -1;
    // The key code each key held down in a macro capture was pressed with, for the release
    // a capture that ends early gives it.
    int pressedCode[256] = {};
    // The macro with the automatic delay as it was before "Record delay" cut it to what
    // recorded delays can hold: switching back to the automatic delay while the editor is
    // open brings it back whole.
    std::optional<ListRecord> uncutMacro;

    bool capturing() const {
        return recordingSingle || recordingCombo || recordingMacro || recordingEmulation;
    }
};

// What the recorder needs of the editor it works for.
class KeyRecorderHost {
public:
    virtual ~KeyRecorderHost() = default;

    // The window the keystroke hook reports to; it also owns boxes and menus.
    virtual WindowHandle recorderWindow() const = 0;
    virtual QWidget* recorderWidget() = 0;
    virtual ConfigStore& recorderStore() = 0;
    // The category shown, 1..7.
    virtual int shownCategory() const = 0;
    // The Single/Combo panel is in combination mode.
    virtual bool combinationMode() const = 0;
    // The key code a single-key capture took (-1: none).
    virtual void singleKeyTaken(int keyCode) = 0;
    // The working list of category 1..3, and whether its library has no entry to hold it.
    virtual ListRecord& workingList(int category) = 0;
    virtual bool libraryEmpty(int category) const = 0;
    // Stores the working list of category 1..3 into the library entry it came from.
    virtual void writeBack(int category) = 0;
    // The in-place editor over a record with a text, and its commit (nothing when closed).
    virtual void openInPlaceEditor(int recordId, const QString& text) = 0;
    virtual void commitInPlaceEditor() = 0;
    // The items of a category's working list changed (or its cursor by a click): the item
    // bar follows the list, and the window repaints.
    virtual void recorderChanged(int category) = 0;
    // Something else of the recorder's changed (a capture's state, the view, an option):
    // the window repaints.
    virtual void recorderRepaint() = 0;
    // The item scroll bar moved for a scroll code: its new position, -1 when it did not.
    virtual int itemBarMoved(int code, int trackPos) = 0;
    // The id of the record in play at a client point (window pixels); -1 for none.
    virtual int recordIdAt(QPoint clientPoint) const = 0;
    // Where a client point (window pixels) lies on the screen, for a menu.
    virtual QPoint globalPosition(QPoint clientPoint) const = 0;
};

class KeyRecorder {
public:
    // The mouse-action menu's commands: 1135..1145 Left, Right and Middle Click with
    // Press, Release and Click, Wheel Up and Down; 1147 Delete.
    static constexpr int kMenuDelete = 1147;

    explicit KeyRecorder(KeyRecorderHost& host);

    RecorderState state;

    // A monotonic clock in nanoseconds; the steady clock unless a test sets its own.
    using Clock = std::function<std::int64_t()>;
    void setClock(Clock clock);

    // --- captures ---
    // A click on a record hot area: 104 (single key), 107 (combination), 207 (macro) or
    // 302 (emulation). Starting sets the flag and installs the keystroke hook with the
    // host's window.
    void startCapture(int recordId);
    bool capturing() const { return state.capturing(); }
    // Ends the capture that runs (the editor calls it for the next left-button release in
    // the window): removes the hook and clears the flag; a macro gets the release of every
    // key still held, so that the keyboard never plays a key that stays down; a
    // combination, macro or emulation is stored into its library entry, and a macro with
    // recorded delays then ends with "<50 ms>".
    void stopCapture();
    // The window ends, or its state is reset, while a capture may run: the hook must not
    // outlive it, and nothing is stored.
    void abandon();
    // The window lost the keyboard (another window took the focus, the desktop switched
    // away, the grab was broken): a capture that runs ends as if the user stopped it.
    void keyboardLost();
    // Message 1126 from the keystroke hook: w = virtual-key code (bit 31: release), l =
    // extended-key flag in bit 24.
    void keystroke(std::uintptr_t w, std::intptr_t l);

    // --- combination ---
    // Hot area 109: the combination picked on the virtual keyboard.
    void pickCombination();

    // --- item lists ---
    // A click on an item row: 241..249 (macro) or 341..349 (emulation).
    void itemRowClicked(int rowId);
    // The delay editor (the host's in-place editor over a macro row, opened with
    // editingDelay set) is committed with its text; rowId is the row it was over.
    void commitDelayEditor(int rowId, const QString& text);
    // Right-button release at a client point (window pixels): the mouse-action menu of
    // the macro item rows. Not while a capture runs: an open menu takes the keyboard.
    void rightButtonUp(QPoint clientPoint);
    // A command of that menu, 1135..1147, for the row in menuRow. Mouse actions go in
    // front of the row's item with "<0 ms>" delays where the macro records delays, Delete
    // takes a key with its delay; the macro is then cut to its limit.
    void menuCommand(int commandId);
    // Scroll bar 1007: a scroll code and, for thumb positions, the position.
    void itemBarScrolled(int code, int trackPos);

    // --- play options ---
    // Hot areas 201, 208, 209 (play modes).
    void playModeClicked(int id);
    // Hot area 203 (automatic delay: the keys of the list stay, its delays go; the editor
    // takes the delay edit's text first; a list that 210 cut comes back whole) and 210
    // (recorded delays: the automatic delay between every two items; when that would not
    // fit, the user is asked first whether to drop the keys beyond the limit). A click on
    // the mode already set changes no item.
    void autoDelayClicked();
    void recordedDelayClicked();
    // Edit 1001 changed: the macro's cycles or, in the Emulate category, the emulation's
    // interval. Edit 1002 changed: the macro's automatic delay. The value the edit must
    // show instead of its text, when the text was out of range.
    std::optional<int> cyclesEdited(const QString& text);
    std::optional<int> delayEdited(const QString& text);

    // The mouse-action menu in a language, in command order (1135..1145, then 1147), its
    // submenu entries in the form DialogServices takes.
    static QStringList menuTexts(bool chinese);

private:
    void keyForMacro(int code, int vk, int up, std::int64_t elapsedMs, std::int64_t now);
    void keyForEmulation(int code, int vk, int up);
    void keyForSingle(int code);
    void cutMacroToLimit();
    // Asks whether a macro of this many keys may lose those beyond what recorded delays
    // hold.
    bool userAgreesToCut(int keys);

    KeyRecorderHost& host;
    Clock clock;
    // The single-key capture's message box is open: keys wait for nothing meanwhile.
    bool boxOpen = false;
};
