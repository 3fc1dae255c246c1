// What the key editor's records are to the keyboard and to a screen reader: the category
// tabs, the code grids and each list are groups the arrow keys move in; the modes are radio
// buttons, the record buttons toggles.

#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"

namespace {

enum EditorFocusGroup : int {
    kTabsGroup = 2,
    kCodesGroup,
    kLibraryRowsGroup,
    kItemRowsGroup,
    kSingleComboGroup,
    kPlayModeGroup,
    kDelayModeGroup,
};

bool isTab(int id) {
    return id >= kEditorFirstTab && id <= kEditorLastTab;
}

bool isLibraryRow(int id) {
    const EditorLibraryPanel p = editorLibraryPanel(editorCategoryOf(id));
    return p.rowCount > 0 && id >= p.firstRow && id < p.firstRow + p.rowCount;
}

} // namespace

SkinRole CZT40DialogKeyMapSettings::recordRole(const SkinButton& b) const {
    if (b.isLabel)
        return SkinRole::StaticText;
    if (isTab(b.id))
        return SkinRole::PageTab;
    if (b.isListText)
        return SkinRole::ListItem;
    if (editorIdIsRecordButton(b.id))
        return SkinRole::Toggle;
    if (editorIdIsRadio(b.id))
        return SkinRole::RadioButton;
    return editorCodeCategoryOf(b.id) != 0 ? SkinRole::RadioButton : SkinRole::Button;
}

bool CZT40DialogKeyMapSettings::recordChecked(const SkinButton& b) const {
    // The tabs are drawn from the category's pictures, not from their checked flag.
    if (isTab(b.id))
        return b.id - kEditorFirstTab == category - 1;
    return b.checked != 0;
}

int CZT40DialogKeyMapSettings::focusGroup(const SkinButton& b) const {
    if (b.isLabel)
        return 0;
    if (isTab(b.id))
        return kTabsGroup;
    if (editorCodeCategoryOf(b.id) != 0)
        return kCodesGroup;
    if (b.isListText)
        return isLibraryRow(b.id) ? kLibraryRowsGroup : kItemRowsGroup;
    switch (b.id) {
    case kEditorSingleMode:
    case kEditorComboMode:
        return kSingleComboGroup;
    case kEditorPlayTimes:
    case kEditorPlayWhileHeld:
    case kEditorPlayToggle:
        return kPlayModeGroup;
    case kEditorAutoDelay:
    case kEditorRecordedDelay:
        return kDelayModeGroup;
    default:
        return 0;
    }
}

bool CZT40DialogKeyMapSettings::keysAreData() const {
    return keyRecorder->capturing() || editingInPlace;
}

int CZT40DialogKeyMapSettings::firstFocus() const {
    for (const FocusStop& s : focusStops())
        if (!s.widget && editorCategoryOf(buttons[static_cast<std::size_t>(s.record)].id) != 0)
            return s.record;
    return -1;
}
