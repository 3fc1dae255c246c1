#pragma once

// The key assignment editor: the modal window in which one key's meaning on one layer
// (the store's currentKey and currentLayer) is chosen among seven categories — single key
// or combination, macro, emulation, multimedia, mouse, keyboard function, power — with
// the three libraries of named combinations, macros and emulations beside them.
//
// Everything is edited in working values and working copies of the libraries; only the
// skin OK button writes the store (the key's keyMode, keyHwCode and keyLists by the
// category shown, and all three libraries). Cancel, the close mark, Esc and the window
// manager's close leave the store as it was.
//
// Each library panel keeps the link between the working list and the library entry it
// was loaded from as that entry's absolute position (loadedEntry). The entry under the
// library's cursor is always the loaded one: a scroll, a row click, New, Remove and the
// opening load the working list and link it again. Entries only ever move by Remove,
// which reloads, so every write-back reaches the entry the list came from.

#include "app/shell/SkinWindow.h"

#include "app/config/ListRecord.h"
#include "app/windows/keyeditor/KeyEditorRecords.h"
#include "app/windows/keyeditor/KeyRecorder.h"

#include <memory>
#include <optional>
#include <string>

class CSkinScrollBar;
class ConfigStore;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

class CZT40DialogKeyMapSettings : public SkinWindow, public KeyRecorderHost {
public:
    // After a release the click waits this long for a double click before it acts; a
    // double click drops the first release and acts on the second.
    static constexpr int kDoubleClickGuardMs = 201;
    static constexpr int kToolTipDelayMs = 100;

    CZT40DialogKeyMapSettings(ConfigStore& store, QWidget* owner);
    ~CZT40DialogKeyMapSettings() override;

    // Set-up, then the modal run: Accepted after OK (the store written), Rejected after
    // Cancel, the close mark, Esc or the window manager's close.
    int exec() override;
    // Set-up without the modal run (tests, screenshots). Runs once.
    void setUp();
    void done(int result) override;

    // --- state ---
    int category = kCategorySingleCombo; // 1..7
    bool editingInPlace = false;         // edit 1003 renames a library row
    ListRecord workComboLibrary;
    ListRecord workCombo;
    ListRecord workMacroLibrary;
    ListRecord workMacro;
    ListRecord workEmulationLibrary;
    ListRecord workEmulation;
    int singleKeyCode = -1; // key code of the single key, -1 none
    int singleMode = 1;     // 1 single key, 0 combination
    // Device key code chosen in each code category, -1 none.
    int multimediaCode = -1;
    int mouseCode = -1;
    int functionCode = -1;
    int powerCode = -1;

    // --- child controls (exist after set-up) ---
    QLineEdit* cyclesEdit = nullptr;      // 1001
    QLineEdit* delayEdit = nullptr;       // 1002
    QLineEdit* inPlaceEdit = nullptr;     // 1003
    QPlainTextEdit* comboBox = nullptr;   // 1005
    CSkinScrollBar* libraryBar = nullptr; // 1006
    CSkinScrollBar* itemBar = nullptr;    // 1007
    QWidget* control(int id) const;

    // The recorder, and its state (the captures, the delay editor, the item menu's row).
    KeyRecorder& recorder() { return *keyRecorder; }
    const RecorderState& recorderState() const { return keyRecorder->state; }
    ConfigStore& configStore() { return store; }

    // --- records ---
    // Index of the first record with the id; 0 when there is none.
    int findButton(int id) const;
    // The first record with the id; nullptr when there is none.
    SkinButton* record(int id);
    // Repaints the consecutive records findButton(firstId) .. + (lastId - firstId); lastId
    // -1 repaints firstId alone.
    void invalidateButtons(int firstId, int lastId = -1);

    // --- categories ---
    // Shows category index 0..6: its pictures, its controls, its scroll-bar ranges.
    void selectCategory(int index);
    // What Default does for a factory code d (-1: the key has none).
    void applyDefaultCode(int d);
    // The factory code Default uses for the key and layer being edited.
    int defaultCode() const;

    // --- libraries (categories 1..3) ---
    ListRecord& workingLibrary(int category);
    const ListRecord& workingLibrary(int category) const;
    ListRecord& workingList(int category) override;
    // Absolute position of the entry the category's working list was loaded from; -1
    // when it belongs to none (an empty library).
    int loadedEntry(int category) const;
    // Stores the working list into the entry it was loaded from (nothing when none).
    void writeBack(int category) override;
    // The name proposed for a new entry: the first "New Combo n" (or the category's and
    // language's form) that no entry carries.
    std::u16string proposedName(int category) const;
    // Opens edit 1003 over a record (window pixels) with a text, focused; the commit goes
    // to the record's row.
    void openInPlaceEditor(int recordId, const QString& text) override;
    // Closes edit 1003: a library row takes its text as the entry's name, a macro row
    // goes to the recorder's delay commit. Nothing when it is not open.
    void commitInPlaceEditor() override;
    // Scroll bar 1006 reported a scroll code (trackPos for thumb positions).
    void libraryBarScrolled(int code, int trackPos);
    // Moves a scroll bar for a scroll code as its owner answers it (a line or a page up or
    // down, the thumb to the event's position), kept inside the bar's range. The new
    // position; -1 for a code that moves nothing.
    int scrollBarMoved(CSkinScrollBar* bar, int code, int trackPos);
    // Fills rowCount list rows from firstRowId on with a list's items from its first
    // visible one; the cursor row is checked.
    void showRows(const ListRecord& list, int firstRowId, int rowCount);
    // The chosen code of a code category (4..7); nullptr for another category.
    int* codeSlot(int category);

    // --- the recorder's part of the window ---
    // The capture buttons, the combination box, the item rows and the play options of the
    // category shown, from the working lists and the recorder's state.
    void refreshRecorderDisplay();
    // Puts the options of the category's working list into edits 1001 and 1002.
    void loadOptionEdits();
    // The item bar after a change of the working list: range 0 .. count + 8, page 9, the
    // thumb at the cursor item.
    void syncItemBar();

    // --- KeyRecorderHost ---
    WindowHandle recorderWindow() const override { return handle(); }
    QWidget* recorderWidget() override { return this; }
    ConfigStore& recorderStore() override { return store; }
    int shownCategory() const override { return category; }
    bool combinationMode() const override { return singleMode == 0; }
    void singleKeyTaken(int keyCode) override;
    bool libraryEmpty(int category) const override;
    void recorderChanged(int category) override;
    void recorderRepaint() override { update(); }
    int itemBarMoved(int code, int trackPos) override;
    int recordIdAt(QPoint clientPoint) const override;
    QPoint globalPosition(QPoint clientPoint) const override;

    // --- the click guard and the tooltip (their timers call these; tests may earlier) ---
    bool clickPending() const;
    void clickWaitEnded();
    // A double click of the left button at a client point, as the mouse delivers it.
    void doubleClickAt(QPoint clientPoint);
    // The tooltip text on screen, empty when none shows.
    QString toolTipShown() const;
    bool toolTipPending() const;
    void toolTipDelayEnded();

    void handlePostedMessage(unsigned msg, std::uintptr_t w, std::intptr_t l) override;

    // --- the keyboard and screen readers (KeyEditorFocus.cpp) ---
    SkinRole recordRole(const SkinButton& b) const override;
    bool recordChecked(const SkinButton& b) const override;
    int focusGroup(const SkinButton& b) const override;
    // A capture and the in-place editor take every key.
    bool keysAreData() const override;

protected:
    // The shown category's first control.
    int firstFocus() const override;
    float skinScale() const override;
    std::string skinLanguage() const override;
    bool recordInPlay(const SkinButton& b) const override;
    void onLeftButtonUp(QPoint clientPoint) override;
    void beforePaint() override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void createControls();
    void showAssignment();
    void runClick(QPoint clientPoint);
    void act(int id, int recordIndex);
    void storeChoice();
    void setSingleMode(bool single);
    void chooseCode(int recordIndex);
    void pickSingleOnVirtualKeyboard();
    void refreshRecords();
    void placeBar(CSkinScrollBar* bar, bool shown, const SkinRect& design, int max, int page);
    void placeEdit(QWidget* edit, const SkinRect& design);
    // An option edit shows a value the recorder put in place of the text typed.
    void correctEdit(QLineEdit* edit, std::optional<int> value);
    void loadEntry(int category);
    void followLibraryCursor();
    void libraryRowClicked(int category, int row);
    void newEntry(int category);
    void removeEntry(int category);
    void updateToolTip(QPoint clientPoint);
    void hideToolTip();
    int panelIndex(int category) const;

    ConfigStore& store;
    std::unique_ptr<KeyRecorder> keyRecorder;
    bool setUpDone = false;
    QTimer* clickTimer = nullptr;
    QPoint clickPoint;
    QTimer* toolTipTimer = nullptr;
    QLabel* toolTipLabel = nullptr;
    int toolTipId = -1;
    // The entry each working list came from (Combo, Macro, Emulate), absolute positions.
    int loaded[3] = {-1, -1, -1};
    // Edit 1003: the record it lies over and, for a library row, the entry it renames.
    int inPlaceRecordId = -1;
    int renameEntry = -1;
};

// Runs the editor modally over owner for the store's currentKey and currentLayer (the
// main window's key areas).
int runKeyMapSettings(QWidget* owner, ConfigStore& store);
