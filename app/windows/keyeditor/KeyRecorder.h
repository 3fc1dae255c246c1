#pragma once

// The keystroke recorder of the key assignment editor: it captures the single key, the
// keys of a combination, a macro or an emulation from the keyboard, picks a combination
// on the virtual keyboard, and edits the items and play options of the working lists.
//
// The editor owns one recorder and hands it every event that belongs to it; the recorder
// works on the editor's public state (the recording flags, lastEventCode, lastEventTime,
// keyDownState, editingDelay, menuRow and the working lists workCombo, workMacro and
// workEmulation). What is built so far:
//   - refreshDisplay(): the item rows, the combination box and the look of the record
//     buttons and play options, from the working lists and the flags;
//   - loadOptionEdits(): the cycles and delay edits, when a category is shown or a list
//     is loaded;
//   - stopCapture() and abandon(): the part of stopping that every capture shares.
// The other handlers are where the recording behaviour goes; they do nothing yet. A
// handler that changes a working list stores it into its library entry with the editor's
// writeBack(category), and repaints with the editor's update() or invalidateButtons().

#include <QPoint>
#include <QString>

#include <cstdint>

class CZT40DialogKeyMapSettings;

class KeyRecorder {
public:
    explicit KeyRecorder(CZT40DialogKeyMapSettings& dialog);

    // --- captures ---
    // A click on a record hot area: 104 (single key), 107 (combination), 207 (macro) or
    // 302 (emulation). Starting sets the flag, checks the hot area, swaps its labels and
    // installs the keystroke hook with the editor's window handle.
    void startCapture(int recordId);
    // Whether any of the four captures runs.
    bool capturing() const;
    // Ends the capture that runs (the editor calls it for the next left-button release in
    // the window): removes the hook, clears the flag and restores the record button. What
    // a finished combination, macro or emulation leaves behind joins here.
    void stopCapture();
    // The window ends while a capture may run: the hook must not outlive it.
    void abandon();
    // Message 1126 from the keystroke hook: w = virtual-key code (bit 31: release), l =
    // extended-key flag in bit 24.
    void keystroke(std::uintptr_t w, std::intptr_t l);

    // --- combination ---
    // Hot area 109: the combination picked on the virtual keyboard.
    void pickCombination();

    // --- item lists ---
    // A click on an item row: 241..249 (macro) or 341..349 (emulation).
    void itemRowClicked(int rowId);
    // The delay editor (the editor's in-place edit over a macro row, opened with
    // editingDelay set) is committed with its text; rowId is the row it was over.
    void commitDelayEditor(int rowId, const QString& text);
    // Right-button release at a client point (window pixels): the mouse-action menu of
    // the macro item rows.
    void rightButtonUp(QPoint clientPoint);
    // A command of that menu, 1135..1147.
    void menuCommand(int commandId);
    // Scroll bar 1007: a scroll code and, for thumb positions, the position.
    void itemBarScrolled(int code, int trackPos);

    // --- play options ---
    // Hot areas 201, 208, 209 (play modes).
    void playModeClicked(int id);
    // Hot area 203 (automatic delay) and 210 (recorded delays).
    void autoDelayClicked();
    void recordedDelayClicked();
    // Edit 1001 changed: the macro's cycles or, in the Emulate category, the emulation's
    // interval. Edit 1002 changed: the macro's automatic delay.
    void cyclesEdited(const QString& text);
    void delayEdited(const QString& text);

    // --- display ---
    // Before a frame of the current category is drawn.
    void refreshDisplay();
    // Puts the options of the category's working list into edits 1001 and 1002.
    void loadOptionEdits();

private:
    CZT40DialogKeyMapSettings& dlg;
};
