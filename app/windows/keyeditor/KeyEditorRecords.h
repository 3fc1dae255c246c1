#pragma once

// The record table of the key assignment editor and the facts that go with it: the seven
// categories, the code tables of the four code categories and where the child controls
// sit. Qt-free: the window, the skin generator and the tests share it, so every rectangle
// and every code has one source.

#include "app/shell/SkinButton.h"

#include <cstddef>

constexpr std::size_t kKeyEditorRecordCount = 221;
constexpr int kKeyEditorDesignWidth = 580;
constexpr int kKeyEditorDesignHeight = 370;
constexpr int kKeyEditorCategoryCount = 7;

// Record ids. 1..99 belong to every category; from 100 on a record belongs to the
// category id / 100.
enum KeyEditorId : int {
    kEditorFirstTabLabel = 30, // 30..36 name the tabs 90..96
    kEditorDefaultLabel = 37,
    kEditorOkLabel = 38,
    kEditorCancelLabel = 39,
    kEditorTitle = 40,
    kEditorClearLabel = 41,
    kEditorClear = 86,
    kEditorDefault = 87,
    kEditorOk = 88,
    kEditorCancel = 89,
    kEditorFirstTab = 90, // category index 0..6
    kEditorLastTab = 96,
    kEditorClose = 97,

    // Single/Combo: the single key
    kEditorSingleMode = 101,
    kEditorComboMode = 102,
    kEditorPressAKey = 103,
    kEditorRecordSingle = 104,
    kEditorVirtualSingle = 108,
    kEditorSingleModeLabel = 151,
    kEditorComboModeLabel = 152,
    kEditorPressAKeyLabel = 153,
    kEditorRecordSingleLabel = 154,
    kEditorStopSingleLabel = 155,
    kEditorSingleKeyName = 158,
    kEditorVirtualSingleLabel = 163,
    // Single/Combo: the combination
    kEditorRecordCombo = 107,
    kEditorVirtualCombo = 109,
    kEditorFirstComboItem = 141, // 141..143, under edit 1005
    kEditorLastComboItem = 143,
    kEditorRecordComboLabel = 159,
    kEditorStopComboLabel = 160,
    kEditorComboRecordTitle = 162,
    kEditorVirtualComboLabel = 164,
    // Single/Combo: the Combo List
    kEditorComboNew = 105,
    kEditorComboRemove = 106,
    kEditorFirstComboRow = 121,
    kEditorLastComboRow = 126,
    kEditorComboNewLabel = 156,
    kEditorComboRemoveLabel = 157,
    kEditorComboListTitle = 161,

    // Macro
    kEditorPlayTimes = 201,
    kEditorAutoDelay = 203,
    kEditorMacroNew = 205,
    kEditorMacroRemove = 206,
    kEditorRecordMacro = 207,
    kEditorPlayWhileHeld = 208,
    kEditorPlayToggle = 209,
    kEditorRecordedDelay = 210,
    kEditorFirstMacroRow = 221,
    kEditorLastMacroRow = 229,
    kEditorFirstMacroItem = 241,
    kEditorLastMacroItem = 249,
    kEditorPlayTimesLabel = 261,
    kEditorAutoDelayLabel = 262, // a second label 262 is its unit "ms"
    kEditorMacroNewLabel = 265,
    kEditorMacroRemoveLabel = 266,
    kEditorRecordMacroLabel = 267,
    kEditorStopMacroLabel = 268,
    kEditorMacroTip = 269,
    kEditorMacroListTitle = 270,
    kEditorMacroRecordTitle = 271,
    kEditorPlayWhileHeldLabel = 272,
    kEditorPlayToggleLabel = 273,
    kEditorRecordedDelayLabel = 274,
    kEditorTimesUnit = 275,

    // Emulate
    kEditorEmulationDelay = 301,
    kEditorRecordEmulation = 302,
    kEditorEmuNew = 305,
    kEditorEmuRemove = 306,
    kEditorFirstEmuRow = 321,
    kEditorLastEmuRow = 329,
    kEditorFirstEmuItem = 341,
    kEditorLastEmuItem = 349,
    kEditorEmulationDelayLabel = 351, // a second label 351 is its unit "ms"
    kEditorRecordEmulationLabel = 352,
    kEditorStopEmulationLabel = 353,
    kEditorEmuNewLabel = 355,
    kEditorEmuRemoveLabel = 356,
    kEditorEmuListTitle = 357,
    kEditorEmuRecordTitle = 358,

    // The code categories
    kEditorFirstMedia = 401,
    kEditorLastMedia = 418,
    kEditorMediaSection = 451,
    kEditorBrowserSection = 452,
    kEditorFirstMouse = 502,
    kEditorLastMouse = 514,
    kEditorFirstMouseLabel = 552,
    kEditorFirstFunction = 601,
    kEditorLastFunction = 638,
    kEditorKeyFunctionSection = 651,
    kEditorBacklightSection = 652,
    kEditorFirstPower = 701,
    kEditorLastPower = 703,
    kEditorFirstPowerLabel = 751,
};

// Category numbers 1..7 (the category index 0..6 plus one).
enum KeyEditorCategory : int {
    kCategorySingleCombo = 1,
    kCategoryMacro = 2,
    kCategoryEmulate = 3,
    kCategoryMultimedia = 4,
    kCategoryMouse = 5,
    kCategoryFunction = 6,
    kCategoryPower = 7,
};

// The category a record id belongs to: 0 for the records of every category (1..99),
// id / 100 otherwise.
constexpr int editorCategoryOf(int id) {
    return id < 100 ? 0 : id / 100;
}
// Whether a record is drawn and hit while `category` is shown.
constexpr bool editorRecordInCategory(int id, int category) {
    return id >= 1 && (editorCategoryOf(id) == 0 || editorCategoryOf(id) == category);
}
// The code category (4..7) whose code hot areas include id, or 0.
int editorCodeCategoryOf(int id);

// One choice of a code category: its hot area, the device key code it stands for, its
// tooltip (multimedia, function and power only) and, for mouse and power, its label.
struct EditorCode {
    int id;
    int hwCode;
    const char16_t* tipZh = nullptr;
    const char16_t* tipEn = nullptr;
    int label = 0;                       // 0: none
    const char16_t* captionZh = nullptr; // label captions
    const char16_t* captionEn = nullptr;
};
struct EditorCodeTable {
    const EditorCode* codes;
    std::size_t count;
};
// The choices of a code category (4..7); an empty table for any other category.
EditorCodeTable editorCodes(int category);
// The choice with a hot area id, nullptr when there is none.
const EditorCode* editorCodeById(int id);
// Whether the hot area shows its tooltip (multimedia, function and power icons).
bool editorIdHasToolTip(int id);
// The hot areas drawn and read as radio buttons (single/combination, play modes, delay
// modes), and the four capture buttons (Record / Stop Rec).
bool editorIdIsRadio(int id);
bool editorIdIsRecordButton(int id);

// Child controls, design pixels.
enum KeyEditorControl : int {
    kEditorCyclesEdit = 1001,  // Macro: play cycles; Emulate: interval between keys
    kEditorDelayEdit = 1002,   // Macro: automatic delay
    kEditorInPlaceEdit = 1003, // moved over the list row being edited
    kEditorComboBox = 1005,    // the keys of the working combination
    kEditorLibraryBar = 1006,  // scrolls the library list
    kEditorItemBar = 1007,     // scrolls the item list
};
// Edits 1001 and 1002 sit further right in English, after the longer captions.
SkinRect editorCyclesEditRect(bool chinese);
SkinRect editorDelayEditRect(bool chinese);
constexpr SkinRect kEditorComboBoxRect{380, 138, 380 + 141, 138 + 52};

// Where a category puts a scroll bar and how the bar is ranged: left, top, width and
// height in design pixels, shown or hidden, and the page (rows in view).
struct EditorBarPlace {
    bool shown = false;
    SkinRect rect;
    int page = 0;
};
EditorBarPlace editorLibraryBarPlace(int category);
EditorBarPlace editorItemBarPlace(int category);

// The rows and buttons of a category's library panel (categories 1..3).
struct EditorLibraryPanel {
    int firstRow = 0;
    int rowCount = 0;
    int newId = 0;
    int removeId = 0;
    int sizeOfView = 0;
};
EditorLibraryPanel editorLibraryPanel(int category);
// The item rows of a category's working list (Macro and Emulate; the combination's three
// rows lie under edit 1005).
struct EditorItemRows {
    int firstRow = 0;
    int rowCount = 0;
};
EditorItemRows editorItemRows(int category);

// Fills `buttons` (kKeyEditorRecordCount default records): 214 records in design pixels,
// the last 7 left unused.
void fillKeyEditorRecords(SkinButton* buttons);

// Whether a model group's keyboards have a function of the Function category (the model
// table says which have Bluetooth and lighting effects). The icons of the others are drawn
// dimmed in that group's picture; they can still be chosen.
bool editorFunctionOnModel(int hwCode, int deviceType);
