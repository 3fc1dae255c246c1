#pragma once

// The keystroke recorder of the key assignment editor: it captures the single key, the
// keys of a combination, a macro or an emulation from the keyboard, picks a combination
// on the virtual keyboard, and edits the items and play options of the working lists.
//
// The editor owns one recorder and hands it every event that belongs to it; the recorder
// works on the editor's public state (the recording flags, lastEventCode, lastEventTime,
// keyDownState, editingDelay, menuRow and the working lists workCombo, workMacro and
// workEmulation). A capture takes the keyboard through the device library's hook
// (InstallHook with the editor's window); every key then arrives as message 1126 until
// the next left-button release in the window stops it. Every change of a working list is
// stored into the library entry the list was loaded from (the editor's writeBack), except
// the "<50 ms>" that ends a recording with recorded delays.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CZT40DialogKeyMapSettings;

class KeyRecorder {
public:
    // What the lists hold at most: a combination and an emulation 6 keys, a macro 1600
    // items with the automatic delay (a byte each on the keyboard) and 799 with recorded
    // delays (400 keys with their delays, four bytes each, the last delay implied).
    static constexpr int kMaxComboKeys = 6;
    static constexpr int kMaxEmulationKeys = 6;
    static constexpr int kMaxMacroItemsAuto = 1600;
    static constexpr int kMaxMacroItemsRecorded = 799;
    // Delay editor, cycles, automatic delay and emulation interval.
    static constexpr int kMaxDelayMs = 65535;
    static constexpr int kMaxCycles = 255;
    static constexpr int kMaxAutoDelayMs = 60000;
    static constexpr int kMaxEmulationDelayMs = 6000;
    // The mouse-action menu's commands: 1135..1145 Left, Right and Middle Click with
    // Press, Release and Click, Wheel Up and Down; 1147 Delete.
    static constexpr int kMenuDelete = 1147;

    explicit KeyRecorder(CZT40DialogKeyMapSettings& dialog);

    // A monotonic clock in nanoseconds; the steady clock unless a test sets its own.
    using Clock = std::function<std::int64_t()>;
    void setClock(Clock clock);

    // --- captures ---
    // A click on a record hot area: 104 (single key), 107 (combination), 207 (macro) or
    // 302 (emulation). Starting sets the flag, checks the hot area, swaps its labels and
    // installs the keystroke hook with the editor's window handle.
    void startCapture(int recordId);
    // Whether any of the four captures runs.
    bool capturing() const;
    // Ends the capture that runs (the editor calls it for the next left-button release in
    // the window): removes the hook, clears the flag and restores the record button; a
    // combination, macro or emulation is stored into its library entry, and a macro with
    // recorded delays then ends with "<50 ms>".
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
    // Hot area 203 (automatic delay: the keys of the list stay, its delays go) and 210
    // (recorded delays: the automatic delay between every two items). A click on the mode
    // already set changes no item; 203 then only enables and focuses the delay edit.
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
    // The item bar after a change of the working list: range 0 .. count + 8, page 9, the
    // thumb at the cursor item.
    void syncItemBar();

    // The mouse-action menu in a language, in command order (1135..1145, then 1147), its
    // submenu entries in the form DialogServices takes.
    static QStringList menuTexts(bool chinese);

private:
    void keyForMacro(int code, int vk, int up, std::int64_t elapsedMs, std::int64_t now);
    void keyForEmulation(int code, int vk, int up);
    void keyForSingle(int code);
    void cutMacroToLimit();

    CZT40DialogKeyMapSettings& dlg;
    Clock clock;
    // The single-key capture's message box is open: keys wait for nothing meanwhile.
    bool boxOpen = false;
};
