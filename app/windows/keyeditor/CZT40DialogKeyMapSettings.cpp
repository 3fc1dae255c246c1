/*
 * Edits what one key on one layer of the ConfigStore does, as a skinned modal dialog with seven
 * tabs: a single key or a combination, a macro, an emulation, or a multimedia, mouse, function or
 * power code. setUp copies the store's three libraries into working copies and loads the entry
 * under each library cursor into a working list. Every edit goes to those copies, and only OK
 * (storeChoice) writes the libraries and the key's mode and code back to the store. Left-button
 * releases wait on a single-shot timer so that a double click can drop them; runClick then closes
 * any open editor or capture before act dispatches on the record's id. Capturing keys and the item
 * lists go through the KeyRecorder, which is built with a reference to this window, and records
 * are refreshed from the window's state before every paint.
 */
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"

#include "app/config/ConfigStore.h"
#include "app/config/KeyCodes.h"
#include "app/shell/AppResources.h"
#include "app/shell/CSkinScrollBar.h"
#include "app/shell/SkinImageIds.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The three categories that have a library panel, in the same order as the store's combo, macro
// and emulation libraries that setUp copies; panelIndex gives these categories the indexes 0, 1
// and 2 used for loaded.
constexpr int kPanelCategories[] = {kCategorySingleCombo, kCategoryMacro, kCategoryEmulate};

// Orange on the dark brush, like every text box of the program, with a thin frame of
// its own: the edits of the Macro and Emulate categories move with the language.
const char* const kEditStyle = "QLineEdit { color: rgb(255,111,0); background-color: rgb(20,20,20);"
                               " border: 1px solid rgb(78,85,98); border-radius: 2px;"
                               " padding: 0px 1px; selection-background-color: rgb(120,58,10);"
                               " selection-color: white; }"
                               "QLineEdit:disabled { color: rgb(130,80,40);"
                               " border-color: rgb(52,57,66); }";
// The in-place editor that covers a library or item row gets an orange frame and no rounded
// corners, so it stands apart from the grey-framed Cycles and Delay edits.
const char* const kInPlaceStyle =
    "QLineEdit { color: rgb(255,111,0); background-color: rgb(20,20,20);"
    " border: 1px solid rgb(255,111,0); padding: 0px 1px;"
    " selection-background-color: rgb(120,58,10);"
    " selection-color: white; }";

// Multiplies in float and truncates toward zero: 13 at scale 1.5 gives 19, not 20.
int truncScaled(int v, float s) {
    return static_cast<int>(static_cast<float>(v) * s);
}

// A design rectangle given as left, top, right, bottom, scaled the way controls are
// placed: each of left, top, width and height multiplied and truncated.
SkinRect scaledPlace(const SkinRect& r, float s) {
    // Width and height are scaled on their own rather than taken from a scaled right and bottom.
    // At 1.25, {47, 201, 129, 235} gives left 58 and width 102, so right 160 where 129 scaled
    // alone would give 161; two controls of one design size thus keep one scaled size.
    const int left = truncScaled(r.left, s);
    const int top = truncScaled(r.top, s);
    return {left, top, left + truncScaled(r.width(), s), top + truncScaled(r.height(), s)};
}

// Keeps a list's view on its items: a profile may bring any view fields.
void keepViewInside(ListRecord& l) {
    // An empty list can only have its view and cursor at zero.
    const auto count = static_cast<long long>(l.items.size());
    if (count == 0) {
        l.ViewStartAt = 0;
        l.CursorPos = 0;
        return;
    }
    // The absolute index under the cursor, summed in long long so that two large ints cannot
    // overflow. The view is kept when its start lies within the items, the cursor within the view
    // (a view size below one counts as one) and the sum within the items.
    const long long at = static_cast<long long>(l.ViewStartAt) + l.CursorPos;
    if (l.ViewStartAt >= 0 && l.ViewStartAt < count && l.CursorPos >= 0 &&
        l.CursorPos < std::max(l.SizeOfView, 1) && at < count)
        return;
    // Otherwise the index is clamped into the items and passed to selectIndex from a zeroed view:
    // with 5 items, ViewStartAt 4 and CursorPos 3, the sum 7 becomes 4.
    const int index = static_cast<int>(std::clamp<long long>(at, 0, count - 1));
    l.ViewStartAt = 0;
    l.CursorPos = 0;
    l.selectIndex(index);
}

// The tip for the language, or an empty string when the record has none for it; toolTipDelayEnded
// shows nothing for an empty tip.
std::u16string tipText(const SkinButton& b, const std::string& language) {
    auto it = b.tip.find(language);
    return it == b.tip.end() ? std::u16string() : it->second;
}

} // namespace

// The window is modal. clickTimer holds back each left-button release for kDoubleClickGuardMs so
// that a double click can drop it, and toolTipTimer delays a tip by kToolTipDelayMs. Both are
// single-shot children of the window and are deleted with it.
CZT40DialogKeyMapSettings::CZT40DialogKeyMapSettings(ConfigStore& s, QWidget* owner)
    : SkinWindow(owner, kKeyEditorRecordCount, QColor(255, 0, 0)), store(s),
      keyRecorder(std::make_unique<KeyRecorder>(*this)) {
    setModal(true);
    clickTimer = new QTimer(this);
    clickTimer->setSingleShot(true);
    clickTimer->setInterval(kDoubleClickGuardMs);
    connect(clickTimer, &QTimer::timeout, this, [this] { clickWaitEnded(); });
    toolTipTimer = new QTimer(this);
    toolTipTimer->setSingleShot(true);
    toolTipTimer->setInterval(kToolTipDelayMs);
    connect(toolTipTimer, &QTimer::timeout, this, [this] { toolTipDelayEnded(); });
}

CZT40DialogKeyMapSettings::~CZT40DialogKeyMapSettings() {
    // The edits die after this object; their focus changes must not reach it.
    for (QLineEdit* e : {cyclesEdit, delayEdit, inPlaceEdit})
        if (e)
            e->removeEventFilter(this);
    keyRecorder->abandon();
}

// A store scale of zero or below falls back to 1, so no control is placed at zero size.
float CZT40DialogKeyMapSettings::skinScale() const {
    return store.scale > 0 ? store.scale : 1.0f;
}

std::string CZT40DialogKeyMapSettings::skinLanguage() const {
    return store.language;
}

// Hit tests in runClick, updateToolTip and recordIdAt pass this filter, so records of other
// categories take no clicks and show no tips even where they overlap.
bool CZT40DialogKeyMapSettings::recordInPlay(const SkinButton& b) const {
    return editorRecordInCategory(b.id, category);
}

// Maps a control id to its widget; any other id gives nullptr.
QWidget* CZT40DialogKeyMapSettings::control(int id) const {
    switch (id) {
    case kEditorCyclesEdit:
        return cyclesEdit;
    case kEditorDelayEdit:
        return delayEdit;
    case kEditorInPlaceEdit:
        return inPlaceEdit;
    case kEditorComboBox:
        return comboBox;
    case kEditorLibraryBar:
        return libraryBar;
    case kEditorItemBar:
        return itemBar;
    default:
        return nullptr;
    }
}

// Returns the table index of the first record with the id, or 0 when there is none, which cannot
// be told from the first record; invalidateButtons therefore checks record first.
int CZT40DialogKeyMapSettings::findButton(int id) const {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id == id)
            return static_cast<int>(i);
    return 0;
}

SkinButton* CZT40DialogKeyMapSettings::record(int id) {
    for (SkinButton& b : buttons)
        if (b.id == id)
            return &b;
    return nullptr;
}

// Repaints the record firstId and the records after it in table order, lastId - firstId + 1 of
// them, so the range must lie consecutively in the table. A negative lastId repaints one record,
// and a lastId below firstId repaints none.
void CZT40DialogKeyMapSettings::invalidateButtons(int firstId, int lastId) {
    if (!record(firstId))
        return;
    const std::size_t first = static_cast<std::size_t>(findButton(firstId));
    const std::size_t count =
        lastId < 0 ? 1 : static_cast<std::size_t>(std::max(0, lastId - firstId + 1));
    const float s = skinScale();
    for (std::size_t i = first; i < first + count && i < buttons.size(); ++i) {
        const SkinButton& b = buttons[i];
        // Label rectangles are scaled here while button rectangles are used as stored; each area
        // grows by one pixel on every side so that its edges are repainted too.
        update(logicalRect(b.isLabel ? scaledPlace(b.rect, s) : b.rect).adjusted(-1, -1, 1, 1));
    }
}

// --- set-up ---

void CZT40DialogKeyMapSettings::setUp() {
    // Runs once: exec calls it every time, and a second run would reload the working libraries
    // over the user's changes.
    if (setUpDone)
        return;
    setUpDone = true;
    // Three images per category, in tab order; the first three belong to the Single/Combo tab,
    // which the window opens on unless showAssignment picks another.
    const std::vector<int> ids = keyEditorImageIds(store.deviceType);
    const AppResources& res = AppResources::current();
    setImages(res.image(ids[0]), res.image(ids[1]), res.image(ids[2]));
    placeWindow(QSize(kKeyEditorDesignWidth, kKeyEditorDesignHeight));
    setWindowTitle(QString::fromUtf16(store.isChinese() ? u"按键设置面板" : u"Key Settings"));

    // A child of the window rather than a window of its own: the icons lie well inside the
    // body, and the tip never waits for a window manager or leaves the dialog's screen.
    toolTipLabel = new QLabel(this);
    toolTipLabel->setObjectName(QStringLiteral("toolTip"));
    toolTipLabel->setStyleSheet(
        QStringLiteral("QLabel { color: rgb(0,0,255); background-color: rgb(255,255,0);"
                       " border: 1px solid rgb(60,60,60); padding: 2px 5px; }"));
    toolTipLabel->setFont(childFont(truncScaled(12, skinScale())));
    toolTipLabel->hide();

    fillKeyEditorRecords(buttons.data());
    scaleButtons();

    editingInPlace = false;
    // Before any assignment is read, the recorder drops its work, its state is emptied, and -1
    // marks each of the five codes as not chosen.
    keyRecorder->abandon();
    keyRecorder->state = RecorderState{};
    singleKeyCode = multimediaCode = mouseCode = functionCode = powerCode = -1;

    createControls();

    // Working copies of the libraries, each with the rows its panel shows.
    const ListRecord* libraries[] = {&store.comboLibrary, &store.macroLibrary,
                                     &store.emulationLibrary};
    for (int i = 0; i < 3; ++i) {
        const int cat = kPanelCategories[i];
        ListRecord& lib = workingLibrary(cat);
        // Working copies: every edit goes to these and only storeChoice copies them back, so
        // Cancel leaves the store's libraries as they were.
        lib.copyFrom(*libraries[i]);
        // The view size is set before keepViewInside, which tests the cursor against it.
        lib.SizeOfView = editorLibraryPanel(cat).sizeOfView;
        keepViewInside(lib);
        // Loads the entry under the library's cursor into the category's working list and records
        // where it came from in loaded.
        loadEntry(cat);
    }
    // Comes last because it may select the key's own list in a working library and reload that
    // category's entry; it then opens the key's tab.
    showAssignment();
}

void CZT40DialogKeyMapSettings::createControls() {
    const float s = skinScale();
    const bool chinese = store.isChinese();
    // Each edit starts hidden and disabled, and selectCategory and refreshRecorderDisplay show and
    // enable the ones a tab uses. The digits validator takes only the characters 0 to 9, and an
    // empty text.
    auto lineEdit = [&](int id, const char* name, bool digits, const char* style) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setProperty("controlId", id);
        if (digits)
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->setStyleSheet(QString::fromLatin1(style));
        e->setFont(childFont(truncScaled(13, s)));
        // The filter routes Enter and focus-out of these edits to eventFilter; the destructor
        // removes it again.
        e->installEventFilter(this);
        e->setEnabled(false);
        e->hide();
        return e;
    };
    cyclesEdit = lineEdit(kEditorCyclesEdit, "cyclesEdit", true, kEditStyle);
    delayEdit = lineEdit(kEditorDelayEdit, "delayEdit", true, kEditStyle);
    inPlaceEdit = lineEdit(kEditorInPlaceEdit, "inPlaceEdit", false, kInPlaceStyle);
    inPlaceEdit->setAlignment(Qt::AlignCenter);
    placeEdit(cyclesEdit, editorCyclesEditRect(chinese));
    placeEdit(delayEdit, editorDelayEditRect(chinese));
    // Each change is passed to the recorder. When it answers with a value, correctEdit writes that
    // value back with signals blocked, so the correction does not come back here.
    connect(cyclesEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { correctEdit(cyclesEdit, keyRecorder->cyclesEdited(t)); });
    connect(delayEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { correctEdit(delayEdit, keyRecorder->delayEdited(t)); });

    comboBox = new QPlainTextEdit(this);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->setProperty("controlId", kEditorComboBox);
    styleReadOnlyTextBox(comboBox);
    comboBox->setFont(childFont(truncScaled(11, s)));
    comboBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    comboBox->document()->setDocumentMargin(2);
    placeEdit(comboBox, kEditorComboBoxRect);

    const QImage& skin = AppResources::current().image(scrollBarImageId());
    // Both bars share the scroll-bar skin and differ only in id, name and the handler that a
    // scroll action calls. They start hidden until selectCategory places them.
    auto bar = [&](int id, const char* name, auto handler) {
        auto* b = new CSkinScrollBar(Qt::Vertical, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("controlId", id);
        // The bar works in Qt's logical pixels; its cells are as thick as the scaled skin's
        // in window pixels.
        b->setSkin(CSkinScrollBar::scaledSkin(skin, s / static_cast<float>(pixelRatio())));
        b->setScrollHandler(handler);
        b->hide();
        return b;
    };
    // The library bar moves the library cursor here; the item bar's moves go to the recorder.
    libraryBar = bar(kEditorLibraryBar, "libraryBar",
                     [this](int code, int pos) { libraryBarScrolled(code, pos); });
    itemBar = bar(kEditorItemBar, "itemBar",
                  [this](int code, int pos) { keyRecorder->itemBarScrolled(code, pos); });
}

void CZT40DialogKeyMapSettings::placeEdit(QWidget* edit, const SkinRect& design) {
    edit->setGeometry(logicalRect(scaledPlace(design, skinScale())));
}

// Places a bar at the scaled design place with the skin's thickness and resets its position to 0.
// Callers pass max as the item count plus the page minus one, then followLibraryCursor or
// syncItemBar moves the thumb to the cursor.
void CZT40DialogKeyMapSettings::placeBar(CSkinScrollBar* bar, bool shown, const SkinRect& design,
                                         int max, int page) {
    const SkinRect place = scaledPlace(design, skinScale());
    QRect r = logicalRect(place);
    // The skin decides the thickness; the place gives the corner and the length.
    if (bar->cellSize() > 0)
        r.setWidth(bar->cellSize());
    bar->setGeometry(r);
    SkinScrollInfo info;
    info.nMin = 0;
    info.nMax = max;
    info.nPage = page;
    info.nPos = 0;
    bar->setScrollInfo(info);
    bar->setVisible(shown);
}

void CZT40DialogKeyMapSettings::showAssignment() {
    // A key outside 0 to kKeyCount or a layer other than 0 or 1 is read as mode 0, which leaves
    // the window on the Single/Combo tab with no key chosen.
    const int k = store.currentKey;
    const int l = store.currentLayer;
    const bool known = k >= 0 && k <= ConfigStore::kKeyCount && (l == 0 || l == 1);
    const int m = known ? store.keyMode[k][l] : 0;
    int index = 0;
    // The mode numbers are the ones storeChoice writes: 1 a single key, 2 to 4 a combination,
    // macro or emulation list, 5 to 8 a multimedia, mouse, function or power code. Single mode is
    // the default, and only mode 2 turns to combination.
    setSingleMode(true);
    switch (m) {
    case 1: {
        const int h = store.keyHwCode[k][l];
        // The stored hardware code becomes a key code through hwToCode; a code outside 0 to 1023
        // gives -1, no key.
        singleKeyCode = h < 0 || h >= 1024 ? -1 : store.hwToCode[h];
        break;
    }
    case 2:
    case 3:
    case 4: {
        const int cat = m - 1; // 2 -> Single/Combo, 3 -> Macro, 4 -> Emulate
        if (m == 2)
            setSingleMode(false);
        // The key's list is passed to addOrSelect on the working library, then loadEntry loads the
        // entry under that library's cursor.
        workingLibrary(cat).addOrSelect(store.keyLists[k][l]);
        loadEntry(cat);
        // Tabs count from 0 and categories from 1: mode 3 gives category 2 (Macro) and tab 1.
        index = cat - 1;
        break;
    }
    case 5:
    case 6:
    case 7:
    case 8: // 5 -> Multimedia ... 8 -> Power
        *codeSlot(m - 1) = store.keyHwCode[k][l];
        index = m - 2;
        break;
    default:
        break;
    }
    selectCategory(index);
}

int CZT40DialogKeyMapSettings::exec() {
    // setUp acts only on the first call, so a second exec keeps the edits of the first.
    setUp();
    return QDialog::exec();
}

void CZT40DialogKeyMapSettings::done(int result) {
    // Nothing that was waiting may act on a closed window.
    clickTimer->stop();
    hideToolTip();
    keyRecorder->abandon();
    QDialog::done(result);
}

// --- categories ---

void CZT40DialogKeyMapSettings::selectCategory(int index) {
    // An index outside the tabs is ignored. The open in-place editor is committed first, because
    // its row may belong to a panel this switch hides.
    if (index < 0 || index >= kKeyEditorCategoryCount)
        return;
    commitInPlaceEditor();
    category = index + 1;
    const std::vector<int> ids = keyEditorImageIds(store.deviceType);
    const AppResources& res = AppResources::current();
    // Each tab has three images starting at 3 * index: tab 2 uses ids[6] to ids[8].
    const std::size_t first = static_cast<std::size_t>(3 * index);
    setImages(res.image(ids[first]), res.image(ids[first + 1]), res.image(ids[first + 2]));

    const bool macro = category == kCategoryMacro;
    const bool emulate = category == kCategoryEmulate;
    cyclesEdit->setVisible(macro || emulate);
    cyclesEdit->setEnabled(macro || emulate);
    delayEdit->setVisible(macro);
    // The delay edit starts disabled; refreshRecorderDisplay enables it on the next paint when the
    // macro uses the automatic delay.
    delayEdit->setEnabled(false);
    inPlaceEdit->hide();
    inPlaceEdit->setEnabled(false);
    comboBox->setVisible(category == kCategorySingleCombo);
    comboBox->setEnabled(category == kCategorySingleCombo);

    const EditorBarPlace lib = editorLibraryBarPlace(category);
    if (lib.shown) {
        const int n = static_cast<int>(workingLibrary(category).items.size());
        // With 5 entries and a page of 9, the maximum is 5 + 9 - 1 = 13.
        placeBar(libraryBar, true, lib.rect, n + lib.page - 1, lib.page);
        followLibraryCursor();
    } else {
        libraryBar->hide();
    }
    const EditorBarPlace items = editorItemBarPlace(category);
    if (category == kCategorySingleCombo) {
        // Single/Combo has no item list on the bar: the item bar gets a zero range and stays
        // hidden.
        placeBar(itemBar, false, items.rect, 0, 0);
    } else if (items.shown) {
        const int n = static_cast<int>(workingList(category).items.size());
        placeBar(itemBar, true, items.rect, n + items.page - 1, items.page);
    } else {
        itemBar->hide();
    }
    hideToolTip();
    loadOptionEdits();
    // The item bar's thumb stands at the list's cursor, as after every change of the list.
    syncItemBar();
    update();
}

int CZT40DialogKeyMapSettings::defaultCode() const {
    // With no key being edited the result is -1, which applyDefaultCode treats as an ordinary key
    // with no code.
    if (store.currentKey < 0)
        return -1;
    return store.defaultHwCode(store.currentKey, store.currentLayer);
}

void CZT40DialogKeyMapSettings::applyDefaultCode(int d) {
    // The hardware code's range picks the tab, tested in this order: 76 goes to Power before the
    // ordinary keys below 108; 108 to 125 is Multimedia; 126 to 134, 157, 158 and 173 are Mouse;
    // every other code up to 198 is Function. So 130 opens Mouse, 150 Function, and 157 Mouse
    // because Mouse is tested first.
    if (d == 76) { // Sleep
        powerCode = 76;
        selectCategory(6);
    } else if (d < 108 || d == 204) { // an ordinary key, or none
        // For a single key the tab is selected first, then the mode, and the code is set last; -1,
        // 204 or any code at 1024 or above leaves no key unless hwToCode maps it.
        selectCategory(0);
        setSingleMode(true);
        keyRecorder->abandon();
        singleKeyCode = d < 0 || d >= 1024 ? -1 : store.hwToCode[d];
    } else if (d <= 125) {
        multimediaCode = d;
        selectCategory(3);
    } else if (d <= 134 || d == 157 || d == 158 || d == 173) {
        mouseCode = d;
        selectCategory(4);
    } else if (d <= 198) {
        functionCode = d;
        selectCategory(5);
    }
    // 199 and above: a code no category offers; nothing changes.
}

void CZT40DialogKeyMapSettings::setSingleMode(bool single) {
    // The mode button and its label are checked together, and the combination pair the opposite
    // way.
    singleMode = single ? 1 : 0;
    for (int id : {kEditorSingleMode, kEditorSingleModeLabel})
        if (SkinButton* b = record(id))
            b->checked = single ? 1 : 0;
    for (int id : {kEditorComboMode, kEditorComboModeLabel})
        if (SkinButton* b = record(id))
            b->checked = single ? 0 : 1;
}

// --- libraries ---

int CZT40DialogKeyMapSettings::panelIndex(int cat) const {
    // Gives -1 for the code categories, which have no library panel; callers test it before
    // indexing loaded.
    switch (cat) {
    case kCategorySingleCombo:
        return 0;
    case kCategoryMacro:
        return 1;
    case kCategoryEmulate:
        return 2;
    default:
        return -1;
    }
}

ListRecord& CZT40DialogKeyMapSettings::workingLibrary(int cat) {
    // Shares the const overload's choice; the const_cast only undoes the const added by
    // std::as_const, since the returned members belong to this non-const object.
    return const_cast<ListRecord&>(std::as_const(*this).workingLibrary(cat));
}

const ListRecord& CZT40DialogKeyMapSettings::workingLibrary(int cat) const {
    switch (cat) {
    case kCategoryMacro:
        return workMacroLibrary;
    case kCategoryEmulate:
        return workEmulationLibrary;
    default:
        // Single/Combo and every category without a library of its own get the combo library.
        return workComboLibrary;
    }
}

ListRecord& CZT40DialogKeyMapSettings::workingList(int cat) {
    switch (cat) {
    case kCategoryMacro:
        return workMacro;
    case kCategoryEmulate:
        return workEmulation;
    default:
        return workCombo;
    }
}

// The absolute library index of the entry now in the category's working list, or -1 when none is
// loaded or the category has no library.
int CZT40DialogKeyMapSettings::loadedEntry(int cat) const {
    const int p = panelIndex(cat);
    return p < 0 ? -1 : loaded[p];
}

void CZT40DialogKeyMapSettings::loadEntry(int cat) {
    const int p = panelIndex(cat);
    if (p < 0)
        return;
    ListRecord& lib = workingLibrary(cat);
    ListRecord& work = workingList(cat);
    // Checks whether an entry stands under the cursor: with 3 items, view start 0 and cursor 4,
    // nothing is held, loaded becomes -1, and writeBack later writes nowhere.
    const long long at = static_cast<long long>(lib.ViewStartAt) + lib.CursorPos;
    const bool held = at >= 0 && at < static_cast<long long>(lib.items.size());
    // Replaces the working list, so edits to the list loaded before must already be in the
    // library: libraryRowClicked calls writeBack before coming here.
    work = lib.childAtRow(lib.CursorPos);
    work.SizeOfView = editorLibraryPanel(cat).sizeOfView;
    keepViewInside(work);
    loaded[p] = held ? static_cast<int>(at) : -1;
    // What "Record delay" cut belonged to the list loaded before.
    if (cat == kCategoryMacro && keyRecorder)
        keyRecorder->state.uncutMacro.reset();
    if (cat == category)
        followLibraryCursor();
    // Only for the shown Macro or Emulate tab: the item bar takes the new list's length, the
    // option edits its values, and the thumb its cursor.
    if (cat == category && cat != kCategorySingleCombo && itemBar) {
        const EditorBarPlace items = editorItemBarPlace(cat);
        placeBar(itemBar, true, items.rect, static_cast<int>(work.items.size()) + items.page - 1,
                 items.page);
        loadOptionEdits();
        syncItemBar();
    }
}

void CZT40DialogKeyMapSettings::followLibraryCursor() {
    if (!libraryBar || panelIndex(category) < 0)
        return;
    // The thumb stands where the cursor is, so that the next step of the bar moves the
    // cursor from there and not from wherever the bar was left.
    const ListRecord& lib = workingLibrary(category);
    SkinScrollInfo info = libraryBar->scrollInfo();
    info.nPos = lib.items.empty() ? 0 : lib.ViewStartAt + lib.CursorPos;
    libraryBar->setScrollInfo(info, CSkinScrollBar::kInfoPos);
}

// Copies the working list back into the library child it was loaded from. Nothing is written when
// no entry was loaded (-1) or that index no longer lies within the children.
void CZT40DialogKeyMapSettings::writeBack(int cat) {
    const int p = panelIndex(cat);
    if (p < 0)
        return;
    ListRecord& lib = workingLibrary(cat);
    const int at = loaded[p];
    if (at >= 0 && static_cast<std::size_t>(at) < lib.children.size())
        lib.children[static_cast<std::size_t>(at)].copyFrom(workingList(cat));
}

// Gives the first name made of the category's prefix and a number from 1 that the library does not
// hold: with New Macro 1 and New Macro 2 taken, it gives New Macro 3. The English prefixes end in
// a space; the Chinese ones do not.
std::u16string CZT40DialogKeyMapSettings::proposedName(int cat) const {
    const char16_t* zh = u"组合键";
    const char16_t* en = u"New Combo ";
    if (cat == kCategoryMacro) {
        zh = u"宏定义";
        en = u"New Macro ";
    } else if (cat == kCategoryEmulate) {
        zh = u"模拟击键";
        en = u"New Emu ";
    }
    const ListRecord& lib = workingLibrary(cat);
    const std::u16string prefix = store.isChinese() ? zh : en;
    for (int n = 1;; ++n) {
        const std::u16string name = prefix + QString::number(n).toStdU16String();
        if (lib.indexOf(name) < 0)
            return name;
    }
}

void CZT40DialogKeyMapSettings::libraryRowClicked(int cat, int row) {
    ListRecord& lib = workingLibrary(cat);
    // A row past the last entry is ignored; rows count from the view's first visible entry.
    if (static_cast<long long>(lib.ViewStartAt) + row >= static_cast<long long>(lib.items.size()))
        return; // no entry on that row
    writeBack(cat);
    const int firstRow = editorLibraryPanel(cat).firstRow;
    // A click on the row already under the cursor renames its entry in place; a click on another
    // row moves the cursor there and loads that entry.
    if (row == lib.CursorPos) {
        openInPlaceEditor(firstRow + row, QString::fromStdU16String(lib.itemAtRow(row)));
        // Set after openInPlaceEditor, which clears renameEntry. It holds the absolute index, so
        // the rename lands on this entry even if the list scrolls.
        renameEntry = lib.ViewStartAt + row;
        editingInPlace = true;
        return;
    }
    lib.CursorPos = row;
    loadEntry(cat);
}

void CZT40DialogKeyMapSettings::newEntry(int cat) {
    ListRecord& lib = workingLibrary(cat);
    const std::u16string name = proposedName(cat);
    // The library gets an item with an empty name. The proposed name is only the editor's starting
    // text and reaches the item when commitInPlaceEditor writes the editor's text into it.
    lib.setOrAppend(200000, u"");
    // The bar's range grows by one for the new entry.
    libraryBar->adjustRangeMax(1);
    loadEntry(cat);
    update();
    // The row under the cursor after loadEntry is the one edited.
    const int row = lib.CursorPos;
    openInPlaceEditor(editorLibraryPanel(cat).firstRow + row, QString::fromStdU16String(name));
    renameEntry = lib.ViewStartAt + row;
    editingInPlace = true;
}

// Does nothing on an empty library. Otherwise the item at the cursor row goes, the bar's range
// shrinks by one, and whatever now stands at the cursor is loaded, which also replaces loaded.
void CZT40DialogKeyMapSettings::removeEntry(int cat) {
    ListRecord& lib = workingLibrary(cat);
    if (lib.items.empty())
        return;
    lib.removeAt(lib.CursorPos);
    libraryBar->adjustRangeMax(-1);
    loadEntry(cat);
}

// Does nothing for an unknown record. The edit covers the record's rectangle as stored, takes the
// focus and selects all its text so that typing replaces it. renameEntry is cleared, so a rename
// caller must set it after this call.
void CZT40DialogKeyMapSettings::openInPlaceEditor(int recordId, const QString& text) {
    const SkinButton* r = record(recordId);
    if (!r || !inPlaceEdit)
        return;
    inPlaceRecordId = recordId;
    renameEntry = -1;
    inPlaceEdit->setGeometry(logicalRect(r->rect));
    inPlaceEdit->setText(text);
    inPlaceEdit->setEnabled(true);
    inPlaceEdit->show();
    inPlaceEdit->raise();
    inPlaceEdit->setFocus();
    inPlaceEdit->selectAll();
}

// Works for both editors: a rename of a library entry and a delay typed on a macro item. The row,
// entry and text are taken before the state is cleared.
void CZT40DialogKeyMapSettings::commitInPlaceEditor() {
    if (!editingInPlace && !keyRecorder->state.editingDelay)
        return;
    const int rowId = inPlaceRecordId;
    const int entry = renameEntry;
    const QString text = inPlaceEdit->text();
    // Cleared first: hiding the editor moves the focus, which must not commit again.
    editingInPlace = false;
    keyRecorder->state.editingDelay = 0;
    inPlaceRecordId = -1;
    renameEntry = -1;
    inPlaceEdit->clearFocus();
    inPlaceEdit->setEnabled(false);
    inPlaceEdit->hide();

    const int cat = editorCategoryOf(rowId);
    const EditorLibraryPanel panel = editorLibraryPanel(cat);
    // The row tells which editor was open: a row inside the category's library panel is a rename,
    // and a macro item row is a delay. An entry index beyond the items drops the rename.
    if (panel.rowCount > 0 && rowId >= panel.firstRow && rowId < panel.firstRow + panel.rowCount) {
        // The entry the editor was opened for, wherever the list has scrolled since.
        ListRecord& lib = workingLibrary(cat);
        if (entry >= 0 && static_cast<std::size_t>(entry) < lib.items.size())
            lib.items[static_cast<std::size_t>(entry)] = text.toStdU16String();
    } else if (rowId >= kEditorFirstMacroItem && rowId <= kEditorLastMacroItem) {
        keyRecorder->commitDelayEditor(rowId, text);
    }
    update();
}

void CZT40DialogKeyMapSettings::libraryBarScrolled(int code, int trackPos) {
    if (panelIndex(category) < 0)
        return;
    // The open editor is committed before the cursor moves and another entry is loaded.
    commitInPlaceEditor();
    const int pos = scrollBarMoved(libraryBar, code, trackPos);
    // A value of -1 means an action the bar does not handle, so nothing moves.
    if (pos < 0)
        return;
    // What is highlighted is what is shown and edited: the entry under the moved cursor is
    // loaded (the one left keeps every change, each was written back as it was made).
    workingLibrary(category).selectIndex(pos);
    loadEntry(category);
    update();
}

// Computes the bar's new position from a scroll action: a line moves it by one, a page by nPage,
// and a thumb action sets it to trackPos. The result is clamped, stored on the bar and returned,
// or -1 for any other action.
int CZT40DialogKeyMapSettings::scrollBarMoved(CSkinScrollBar* bar, int code, int trackPos) {
    if (!bar)
        return -1;
    SkinScrollInfo info = bar->scrollInfo();
    long long pos = info.nPos;
    switch (code) {
    case kScrollLineUp:
        pos -= 1;
        break;
    case kScrollLineDown:
        pos += 1;
        break;
    case kScrollPageUp:
        pos -= info.nPage;
        break;
    case kScrollPageDown:
        pos += info.nPage;
        break;
    case kScrollThumbPosition:
    case kScrollThumbTrack:
        pos = trackPos;
        break;
    default:
        return -1;
    }
    // Clamped to nMin .. nMax - nPage + 1, in long long so the arithmetic cannot overflow: with
    // nMax 13 and nPage 9, position 3 paged down to 12 stops at 5. The lower bound is applied
    // last, so it wins when the range is smaller than a page.
    pos = std::min(pos, static_cast<long long>(info.nMax) - info.nPage + 1);
    pos = std::max(pos, static_cast<long long>(info.nMin));
    info.nPos = static_cast<int>(pos);
    bar->setScrollInfo(info, CSkinScrollBar::kInfoPos);
    return info.nPos;
}

// --- clicks ---

bool CZT40DialogKeyMapSettings::clickPending() const {
    return clickTimer->isActive();
}

void CZT40DialogKeyMapSettings::onLeftButtonUp(QPoint p) {
    // A release still waiting when the next one comes has waited long enough.
    if (clickTimer->isActive())
        clickWaitEnded();
    // Only one release waits at a time; its point is kept for runClick.
    clickPoint = p;
    clickTimer->start();
}

void CZT40DialogKeyMapSettings::clickWaitEnded() {
    clickTimer->stop();
    runClick(clickPoint);
}

void CZT40DialogKeyMapSettings::doubleClickAt(QPoint) {
    // The release before a double click is dropped; the double click's own release acts.
    clickTimer->stop();
}

void CZT40DialogKeyMapSettings::mouseDoubleClickEvent(QMouseEvent* e) {
    // Double clicks go through doubleClickAt in window pixels, then to the base class.
    if (e->button() == Qt::LeftButton)
        doubleClickAt(toWindowPixels(e->position()));
    SkinWindow::mouseDoubleClickEvent(e);
}

void CZT40DialogKeyMapSettings::mouseReleaseEvent(QMouseEvent* e) {
    // A right-button release goes to the recorder in window pixels before the base class handles
    // it.
    if (e->button() == Qt::RightButton)
        keyRecorder->rightButtonUp(toWindowPixels(e->position()));
    SkinWindow::mouseReleaseEvent(e);
}

void CZT40DialogKeyMapSettings::runClick(QPoint p) {
    // Finds the record under the point among those of the current tab; -1 when there is none,
    // which act passes over apart from a repaint.
    const int index = recordAt(buttons.data(), buttons.size(), p.x(), p.y(),
                               [this](const SkinButton& b) { return recordInPlay(b); });
    const int id = index >= 0 ? buttons[static_cast<std::size_t>(index)].id : -1;
    const bool okOrCancel = id == kEditorOk || id == kEditorCancel;
    // A click first closes what is open; only OK and Cancel go on to act.
    const RecorderState& recording = keyRecorder->state;
    if (editingInPlace || recording.editingDelay) {
        commitInPlaceEditor();
        if (!okOrCancel)
            return;
    }
    // A single or combination capture ends on any click except its own Virtual button, and only OK
    // or Cancel go on to act.
    if ((recording.recordingSingle && id != kEditorVirtualSingle) ||
        (recording.recordingCombo && id != kEditorVirtualCombo)) {
        keyRecorder->stopCapture();
        if (!okOrCancel)
            return;
    }
    // A macro or emulation capture takes the click only to stop: even OK and Cancel do nothing
    // else.
    if (recording.recordingMacro || recording.recordingEmulation) {
        keyRecorder->stopCapture();
        return;
    }
    act(id, index);
}

void CZT40DialogKeyMapSettings::act(int id, int index) {
    // Dispatches a click by the record's id. Most cases end in a repaint, but OK and Cancel return
    // right after done.
    const bool combination = singleMode == 0;
    switch (id) {
    case kEditorClear:
        singleKeyCode = -1;
        keyRecorder->abandon();
        setSingleMode(true);
        selectCategory(0);
        break;
    case kEditorDefault:
        applyDefaultCode(defaultCode());
        break;
    case kEditorOk:
        // storeChoice writes the working libraries and the key's choice to the store before the
        // dialog closes as Accepted.
        storeChoice();
        update();
        done(QDialog::Accepted);
        return;
    case kEditorCancel:
    case kEditorClose:
        // Nothing goes back to the store: the working copies go with the dialog.
        done(QDialog::Rejected);
        return;
    case kEditorSingleMode:
        // Both mode buttons toggle: a click on the checked one switches to the other mode, and any
        // capture is dropped.
        setSingleMode(!record(kEditorSingleMode)->checked);
        keyRecorder->abandon();
        break;
    case kEditorComboMode:
        setSingleMode(record(kEditorComboMode)->checked);
        keyRecorder->abandon();
        break;
    case kEditorRecordSingle:
        // Recording and picking a single key work only in single mode; picking also waits while a
        // single capture runs.
        if (!combination)
            keyRecorder->startCapture(id);
        break;
    case kEditorVirtualSingle:
        if (!combination && !keyRecorder->state.recordingSingle)
            pickSingleOnVirtualKeyboard();
        break;
    case kEditorComboNew:
        if (combination)
            newEntry(kCategorySingleCombo);
        break;
    case kEditorComboRemove:
        if (combination)
            removeEntry(kCategorySingleCombo);
        break;
    case kEditorMacroNew:
    case kEditorEmuNew:
        // These buttons' ids divided by 100 are passed as the category that newEntry and
        // removeEntry act on.
        newEntry(id / 100);
        break;
    case kEditorMacroRemove:
    case kEditorEmuRemove:
        removeEntry(id / 100);
        break;
    case kEditorRecordCombo:
    case kEditorRecordMacro:
    case kEditorRecordEmulation:
        keyRecorder->startCapture(id);
        break;
    case kEditorVirtualCombo:
        keyRecorder->pickCombination();
        break;
    case kEditorPlayTimes:
    case kEditorPlayWhileHeld:
    case kEditorPlayToggle:
        keyRecorder->playModeClicked(id);
        // Cycles count only for the times play.
        cyclesEdit->setEnabled(id == kEditorPlayTimes);
        if (id == kEditorPlayTimes)
            cyclesEdit->setFocus();
        break;
    case kEditorAutoDelay:
        // The delay typed so far is the one the keys get.
        if (!workMacro.IsAutoInterval)
            correctEdit(delayEdit, keyRecorder->delayEdited(delayEdit->text()));
        keyRecorder->autoDelayClicked();
        // Clicked again, it only leads to the delay it uses.
        delayEdit->setEnabled(true);
        delayEdit->setFocus();
        break;
    case kEditorRecordedDelay:
        keyRecorder->recordedDelayClicked();
        delayEdit->setEnabled(false);
        break;
    default:
        // Tab records have consecutive ids, so the offset from the first is the tab index. Code
        // buttons pass their table index to chooseCode, and library rows pass their row within the
        // panel.
        if (id >= kEditorFirstTab && id <= kEditorLastTab) {
            selectCategory(id - kEditorFirstTab);
        } else if (editorCodeCategoryOf(id) != 0) {
            chooseCode(index);
        } else if (id >= kEditorFirstComboRow && id <= kEditorLastComboRow) {
            libraryRowClicked(kCategorySingleCombo, id - kEditorFirstComboRow);
        } else if (id >= kEditorFirstMacroRow && id <= kEditorLastMacroRow) {
            libraryRowClicked(kCategoryMacro, id - kEditorFirstMacroRow);
        } else if (id >= kEditorFirstEmuRow && id <= kEditorLastEmuRow) {
            libraryRowClicked(kCategoryEmulate, id - kEditorFirstEmuRow);
        } else if ((id >= kEditorFirstMacroItem && id <= kEditorLastMacroItem) ||
                   (id >= kEditorFirstEmuItem && id <= kEditorLastEmuItem)) {
            keyRecorder->itemRowClicked(id);
        }
        break;
    }
    update();
}

// A code button toggles: clicking the checked one clears the category's code to -1, and any other
// sets the code to the button's action and checks only that button in its category. A category
// without a code slot is ignored.
void CZT40DialogKeyMapSettings::chooseCode(int index) {
    SkinButton& b = buttons[static_cast<std::size_t>(index)];
    const int cat = editorCodeCategoryOf(b.id);
    int* code = codeSlot(cat);
    if (!code)
        return;
    if (b.checked) {
        *code = -1;
        b.checked = 0;
        return;
    }
    *code = b.action;
    for (SkinButton& other : buttons)
        if (editorCodeCategoryOf(other.id) == cat)
            other.checked = 0;
    b.checked = 1;
}

void CZT40DialogKeyMapSettings::pickSingleOnVirtualKeyboard() {
    // The current key travels to the virtual keyboard as a hardware code in store.pickedCode (-1
    // for none) and comes back the same way; the key code is masked with kKeyCodeMask before the
    // lookup.
    store.pickedCode = singleKeyCode < 0 ? -1 : store.codeToHw[singleKeyCode & kKeyCodeMask];
    ZT40DialogVirtual picker(store, this);
    picker.pickMode = 1;
    // Cancelled: the single key stays as it was.
    if (picker.exec() != QDialog::Accepted)
        return;
    const int h = store.pickedCode;
    // As in showAssignment, a picked code outside 0 to 1023 gives no key; only the key-name record
    // is repainted.
    singleKeyCode = h < 0 || h >= 1024 ? -1 : store.hwToCode[h];
    invalidateButtons(kEditorSingleKeyName);
}

void CZT40DialogKeyMapSettings::storeChoice() {
    // Runs on OK. The three libraries are written back whatever the tab; a key or layer out of
    // range gets nothing more.
    const int k = store.currentKey;
    const int l = store.currentLayer;
    // Every library keeps what was done to it, whichever category is shown: a macro
    // recorded before switching to Multimedia is not lost.
    store.comboLibrary.copyFrom(workComboLibrary);
    store.macroLibrary.copyFrom(workMacroLibrary);
    store.emulationLibrary.copyFrom(workEmulationLibrary);
    if (k < 0 || k > ConfigStore::kKeyCount || (l != 0 && l != 1))
        return; // no key to give the choice to
    int& mode = store.keyMode[k][l];
    int& hw = store.keyHwCode[k][l];
    ListRecord& list = store.keyLists[k][l];
    // The mode starts at 0 and only a non-empty list or a code of 1 or more sets it, so an empty
    // choice clears the key: Multimedia with no code chosen stores mode 0 and leaves the hardware
    // code as it was. A list stores hardware code 0.
    mode = 0;
    auto storeList = [&](const ListRecord& work, int listMode) {
        if (work.items.empty())
            return;
        list.copyFrom(work);
        mode = listMode;
        hw = 0;
    };
    auto storeCode = [&](int code, int codeMode) {
        if (code < 1)
            return;
        hw = code;
        mode = codeMode;
    };
    switch (category) {
    case kCategorySingleCombo:
        if (singleMode == 1) {
            // The key code goes back to a hardware code through codeToHw. No key gives 0, which
            // storeCode skips, so the key ends with mode 0.
            const int h = singleKeyCode >= 0 ? store.codeToHw[singleKeyCode & kKeyCodeMask] : 0;
            storeCode(h, 1);
        } else {
            storeList(workCombo, 2);
        }
        break;
    case kCategoryMacro:
        storeList(workMacro, 3);
        break;
    case kCategoryEmulate:
        storeList(workEmulation, 4);
        break;
    case kCategoryMultimedia:
        storeCode(multimediaCode, 5);
        break;
    case kCategoryMouse:
        storeCode(mouseCode, 6);
        break;
    case kCategoryFunction:
        storeCode(functionCode, 7);
        // The Fn function always occupies both layers of its key.
        if (mode == 7 && functionCode == kHwFnFunction) {
            store.keyHwCode[k][1 - l] = kHwFnFunction;
            store.keyMode[k][1 - l] = 7;
        }
        break;
    case kCategoryPower:
        storeCode(powerCode, 8);
        break;
    default:
        break;
    }
}

// --- painting ---

void CZT40DialogKeyMapSettings::beforePaint() {
    // Records are brought up to date from the window's state before every paint.
    refreshRecords();
}

void CZT40DialogKeyMapSettings::refreshRecords() {
    // Sets the single key's caption, then either the library rows and the recorder's part for tabs
    // with a library panel, or the checks of the code buttons. The button whose action equals the
    // chosen code is checked, which overrides what chooseCode set.
    if (category == kCategorySingleCombo) {
        if (SkinButton* name = record(kEditorSingleKeyName)) {
            const std::u16string text = store.codeText(singleKeyCode, false);
            setSkinText(name->caption, text, text);
        }
    }
    const EditorLibraryPanel panel = editorLibraryPanel(category);
    if (panel.rowCount > 0) {
        showRows(workingLibrary(category), panel.firstRow, panel.rowCount);
        refreshRecorderDisplay();
        return;
    }
    // Null for tabs without a code slot, which leaves the checks alone.
    const int* chosen = codeSlot(category);
    for (SkinButton& b : buttons)
        if (chosen && editorCodeCategoryOf(b.id) == category)
            b.checked = b.action == *chosen ? 1 : 0;
}

void CZT40DialogKeyMapSettings::showRows(const ListRecord& list, int firstRowId, int rowCount) {
    // Writes the visible items into rowCount consecutive row records from firstRowId; records that
    // do not exist are skipped.
    for (int r = 0; r < rowCount; ++r) {
        SkinButton* row = record(firstRowId + r);
        if (!row)
            continue;
        const std::u16string text = list.itemAtRow(r);
        setSkinText(row->caption, text, text);
        // The cursor row is checked whether or not an entry stands there: an empty list
        // still shows where the next one goes.
        row->checked = r == list.CursorPos ? 1 : 0;
    }
}

int* CZT40DialogKeyMapSettings::codeSlot(int cat) {
    // The four code categories each own one code; other categories have none and get nullptr.
    switch (cat) {
    case kCategoryMultimedia:
        return &multimediaCode;
    case kCategoryMouse:
        return &mouseCode;
    case kCategoryFunction:
        return &functionCode;
    case kCategoryPower:
        return &powerCode;
    default:
        return nullptr;
    }
}

// --- tooltip ---

void CZT40DialogKeyMapSettings::mouseMoveEvent(QMouseEvent* e) {
    // The base class handles the move first; the tip then follows the record under the pointer.
    SkinWindow::mouseMoveEvent(e);
    updateToolTip(toWindowPixels(e->position()));
}

void CZT40DialogKeyMapSettings::leaveEvent(QEvent* e) {
    hideToolTip();
    SkinWindow::leaveEvent(e);
}

void CZT40DialogKeyMapSettings::updateToolTip(QPoint p) {
    // The tip restarts only when the pointer moves to another record, so moving within one icon
    // keeps the delay running. A record without a tip, or no record, gives -1, which hides the tip
    // and starts nothing.
    const int index = recordAt(buttons.data(), buttons.size(), p.x(), p.y(),
                               [this](const SkinButton& b) { return recordInPlay(b); });
    const int id = index >= 0 && editorIdHasToolTip(buttons[static_cast<std::size_t>(index)].id)
                       ? buttons[static_cast<std::size_t>(index)].id
                       : -1;
    if (id == toolTipId)
        return;
    hideToolTip();
    toolTipId = id;
    if (id > 0)
        toolTipTimer->start();
}

void CZT40DialogKeyMapSettings::hideToolTip() {
    toolTipTimer->stop();
    toolTipId = -1;
    if (toolTipLabel)
        toolTipLabel->hide();
}

void CZT40DialogKeyMapSettings::toolTipDelayEnded() {
    // Shows the tip of the record still under the pointer in the store's language; a tip with no
    // text for that language shows nothing.
    toolTipTimer->stop();
    const SkinButton* b = toolTipId > 0 ? record(toolTipId) : nullptr;
    if (!b || !toolTipLabel)
        return;
    const QString text = QString::fromStdU16String(tipText(*b, store.language));
    if (text.isEmpty())
        return;
    toolTipLabel->setText(text);
    toolTipLabel->adjustSize();
    // Below and right of the pointer, kept inside the window.
    const qreal ratio = pixelRatio();
    // lastMouse is in window pixels; dividing by the pixel ratio gives the label's logical
    // position, 12 right and 20 below.
    QPoint at(static_cast<int>(lastMouse.x() / ratio) + 12,
              static_cast<int>(lastMouse.y() / ratio) + 20);
    // Kept 4 pixels inside every edge; std::max keeps the upper bound at least 4 so that
    // std::clamp gets a valid range when the tip is wider than the window. With a width of 400 and
    // a tip 120 wide, x stops at 276.
    at.setX(std::clamp(at.x(), 4, std::max(4, width() - toolTipLabel->width() - 4)));
    at.setY(std::clamp(at.y(), 4, std::max(4, height() - toolTipLabel->height() - 4)));
    toolTipLabel->move(at);
    toolTipLabel->raise();
    toolTipLabel->show();
}

// Lets callers check the tip: whether its delay runs, and the text shown, which is empty while it
// is hidden.
bool CZT40DialogKeyMapSettings::toolTipPending() const {
    return toolTipTimer->isActive();
}

QString CZT40DialogKeyMapSettings::toolTipShown() const {
    return toolTipLabel && !toolTipLabel->isHidden() ? toolTipLabel->text() : QString();
}

// --- keyboard and messages ---

bool CZT40DialogKeyMapSettings::eventFilter(QObject* watched, QEvent* e) {
    // Enter in the in-place editor commits it and is swallowed; in the Cycles and Delay edits it
    // is swallowed and nothing else happens. Leaving the in-place editor commits it too, and
    // commitInPlaceEditor returns at once when no editing is open.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == inPlaceEdit && editingInPlace) {
                commitInPlaceEditor();
                return true;
            }
            if (watched == cyclesEdit || watched == delayEdit)
                return true;
        }
    } else if (e->type() == QEvent::FocusOut && watched == inPlaceEdit) {
        commitInPlaceEditor();
    }
    return SkinWindow::eventFilter(watched, e);
}

// --- the recorder's part of the window ---

void CZT40DialogKeyMapSettings::refreshRecorderDisplay() {
    // Refreshes the recorder's part of the tab on each paint: the combination text, the item rows,
    // the play-mode and delay checks, and each record button with its Record or Stop caption.
    const RecorderState& recording = keyRecorder->state;
    // The record button of a capture: checked while it runs, "Stop Rec" instead of "Record".
    auto captureButton = [this](int hotId, int recordLabel, int stopLabel, bool running) {
        if (SkinButton* b = record(hotId))
            b->checked = running ? 1 : 0;
        if (SkinButton* b = record(recordLabel))
            b->showCaption = running ? 0 : 1;
        if (SkinButton* b = record(stopLabel))
            b->showCaption = running ? 1 : 0;
    };
    auto check = [this](int id, bool on) {
        if (SkinButton* b = record(id))
            b->checked = on ? 1 : 0;
    };
    switch (category) {
    case kCategorySingleCombo: {
        // Combination items are joined with " + ": items A and B give A + B.
        std::u16string joined;
        for (const std::u16string& item : workCombo.items) {
            if (!joined.empty())
                joined += u" + ";
            joined += item;
        }
        const QString text = QString::fromStdU16String(joined);
        // Set only when the text differs, since this runs on every paint and setPlainText would
        // reset the box's cursor and scroll each time.
        if (comboBox && comboBox->toPlainText() != text)
            comboBox->setPlainText(text);
        captureButton(kEditorRecordSingle, kEditorRecordSingleLabel, kEditorStopSingleLabel,
                      recording.recordingSingle != 0);
        captureButton(kEditorRecordCombo, kEditorRecordComboLabel, kEditorStopComboLabel,
                      recording.recordingCombo != 0);
        break;
    }
    case kCategoryMacro: {
        const ListRecord& m = workMacro;
        // Nine item rows; play modes 0, 1 and 2 check the times, while-held and toggle buttons.
        showRows(m, kEditorFirstMacroItem, 9);
        check(kEditorPlayTimes, m.PlayMode == 0);
        check(kEditorPlayWhileHeld, m.PlayMode == 1);
        check(kEditorPlayToggle, m.PlayMode == 2);
        check(kEditorAutoDelay, m.IsAutoInterval);
        check(kEditorRecordedDelay, !m.IsAutoInterval);
        // Cycles count only for the times play; the automatic delay only when it is used.
        if (cyclesEdit)
            cyclesEdit->setEnabled(m.PlayMode == 0);
        if (delayEdit)
            delayEdit->setEnabled(m.IsAutoInterval);
        captureButton(kEditorRecordMacro, kEditorRecordMacroLabel, kEditorStopMacroLabel,
                      recording.recordingMacro != 0);
        break;
    }
    case kCategoryEmulate:
        showRows(workEmulation, kEditorFirstEmuItem, 9);
        captureButton(kEditorRecordEmulation, kEditorRecordEmulationLabel,
                      kEditorStopEmulationLabel, recording.recordingEmulation != 0);
        break;
    default:
        break;
    }
}

void CZT40DialogKeyMapSettings::syncItemBar() {
    // Sets range, page and position together, since the list's length may have changed since the
    // bar was placed: 4 items and a page of 9 give a maximum of 12, with the thumb at the cursor's
    // absolute index.
    if (!itemBar || (category != kCategoryMacro && category != kCategoryEmulate))
        return;
    const ListRecord& list = workingList(category);
    const int page = editorItemBarPlace(category).page;
    SkinScrollInfo info;
    info.nMin = 0;
    info.nMax = static_cast<int>(list.items.size()) + page - 1;
    info.nPage = page;
    info.nPos = list.items.empty() ? 0 : list.ViewStartAt + list.CursorPos;
    itemBar->setScrollInfo(info, CSkinScrollBar::kInfoRange | CSkinScrollBar::kInfoPage |
                                     CSkinScrollBar::kInfoPos);
}

void CZT40DialogKeyMapSettings::loadOptionEdits() {
    // Fills the option edits from the shown tab's working list with signals blocked.
    if (!cyclesEdit || !delayEdit)
        return;
    // Loading is no edit by the user: the change handlers stay quiet.
    const QSignalBlocker cycles(cyclesEdit);
    const QSignalBlocker delay(delayEdit);
    if (category == kCategoryMacro) {
        cyclesEdit->setText(QString::number(workMacro.Cycles));
        delayEdit->setText(QString::number(workMacro.Delay));
    } else if (category == kCategoryEmulate) {
        cyclesEdit->setText(QString::number(workEmulation.Delay));
    }
}

void CZT40DialogKeyMapSettings::correctEdit(QLineEdit* edit, std::optional<int> value) {
    // No value means the text stays as typed; a value replaces it without signals, so textChanged
    // does not run the correction again.
    if (!edit || !value)
        return;
    const QSignalBlocker quiet(edit);
    edit->setText(QString::number(*value));
}

void CZT40DialogKeyMapSettings::singleKeyTaken(int keyCode) {
    // Only the key-name record is repainted.
    singleKeyCode = keyCode;
    invalidateButtons(kEditorSingleKeyName);
}

bool CZT40DialogKeyMapSettings::libraryEmpty(int cat) const {
    // True also for tabs without a library.
    return panelIndex(cat) < 0 || workingLibrary(cat).items.empty();
}

void CZT40DialogKeyMapSettings::recorderChanged(int cat) {
    // The item bar is resynced only when the change concerns the tab shown; the whole window is
    // repainted either way.
    if (cat == category)
        syncItemBar();
    update();
}

int CZT40DialogKeyMapSettings::itemBarMoved(int code, int trackPos) {
    // Gives the recorder scrollBarMoved's clamped position arithmetic for the item bar.
    return scrollBarMoved(itemBar, code, trackPos);
}

int CZT40DialogKeyMapSettings::recordIdAt(QPoint p) const {
    // The id of the current tab's record under a point in window pixels, or -1.
    const int index = recordAt(buttons.data(), buttons.size(), p.x(), p.y(),
                               [this](const SkinButton& b) { return recordInPlay(b); });
    return index >= 0 ? buttons[static_cast<std::size_t>(index)].id : -1;
}

QPoint CZT40DialogKeyMapSettings::globalPosition(QPoint p) const {
    // Turns a point in window pixels into a screen position: divided by the device pixel ratio,
    // then mapped to global.
    const qreal ratio = devicePixelRatioF();
    return mapToGlobal(QPoint(static_cast<int>(p.x() / ratio), static_cast<int>(p.y() / ratio)));
}

bool CZT40DialogKeyMapSettings::event(QEvent* e) {
    // Keys pressed after the window lost the keyboard never reach the capture, nor do the
    // releases of those held: the capture ends there.
    if (e->type() == QEvent::WindowDeactivate)
        keyRecorder->keyboardLost();
    return SkinWindow::event(e);
}

void CZT40DialogKeyMapSettings::handlePostedMessage(unsigned msg, std::uintptr_t w,
                                                    std::intptr_t l) {
    // Only hooked keystrokes are handled; they go to the recorder with both parameters untouched,
    // and other messages are ignored.
    if (msg == kMsgHookKey)
        keyRecorder->keystroke(w, l);
}

int runKeyMapSettings(QWidget* owner, ConfigStore& store) {
    // Runs the dialog modally on the stack and returns exec's result: Accepted after OK, Rejected
    // after Cancel or Close.
    CZT40DialogKeyMapSettings dlg(store, owner);
    return dlg.exec();
}
