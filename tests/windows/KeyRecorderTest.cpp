// The keystroke recorder of the key editor: captures of the single key, a combination, a
// macro and an emulation fed through the hook procedure as the system would type them,
// the macro's items (delay editor, mouse-action menu, limits), its play options and delay
// rebuilds, the item scroll bar, the virtual-keyboard combination, and that every change
// reaches the library entry the list came from.

#include "KeyEditorFixture.h"
#include "StoreBuilders.h"

#include "app/shell/CSkinScrollBar.h"
#include "app/shell/KeyboardGrab.h"
#include "app/windows/keyeditor/KeyRecorder.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"
#include "library/hook/KeyboardHook.h"

#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

using Items = std::vector<std::u16string>;

constexpr unsigned D = kKeyDown;
constexpr unsigned U = kKeyUp;
constexpr unsigned SD = kSysKeyDown;
constexpr unsigned SU = kSysKeyUp;
constexpr int kLCtrl = 0xA2, kRCtrl = 0xA3, kLAlt = 0xA4, kDel = 0x2E, kEnter = 0x0D;

// One keystroke as the system reports it, at a time in milliseconds from the first.
struct Stroke {
    int ms;
    unsigned message;
    int vk;
    bool extended = false;
};

// Watches what the recorder asks of the hook.
struct CountingSource : KeystrokeSource {
    int starts = 0, stops = 0;
    WindowHandle window = 0;
    void start(WindowHandle w, KeyboardHookProc) override {
        ++starts;
        window = w;
    }
    void stop() override { ++stops; }
};

const Items kTimed = {u"A Down", u"<20 ms>", u"A UP", u"<30 ms>", u"B Down"};

class Recorder : public KeyEditor {
protected:
    void SetUp() override {
        KeyEditor::SetUp();
        store->comboLibrary = makeLibrary({{u"c1", {u"X"}}, {u"c2", {u"Y"}}}, 6);
        store->macroLibrary = makeLibrary({{u"m1", {u"X Down"}}, {u"m2", {u"Y Down"}}}, 9);
        store->emulationLibrary = makeLibrary({{u"e1", {u"X"}}, {u"e2", {u"Y"}}}, 9);
        setKeystrokeSource(hook);
    }
    void TearDown() override {
        setKeystrokeSource(nullptr);
        KeyEditor::TearDown();
    }
    // The editor on a category, its clock ours.
    std::unique_ptr<CZT40DialogKeyMapSettings> openOn(int category, bool comboMode = false) {
        auto d = open(50);
        d->recorder().setClock([this] { return now; });
        click(*d, kEditorFirstTab + category - 1);
        if (comboMode)
            click(*d, kEditorComboMode);
        return d;
    }
    // Each keystroke through the hook procedure, handled as it arrives.
    void type(const std::vector<Stroke>& strokes) {
        const std::int64_t start = now;
        for (const Stroke& s : strokes) {
            now = start + std::int64_t{s.ms} * 1000000;
            KeyboardEventRecord r{static_cast<std::uint32_t>(s.vk), 0, s.extended ? 1u : 0u, 0};
            KeyBoardProc(0, s.message, &r);
            QCoreApplication::sendPostedEvents(nullptr, PostedMessageEvent::eventType());
        }
    }
    // The library entry a category's working list was loaded from.
    ListRecord& entry(CZT40DialogKeyMapSettings& d, int category) {
        return d.workingLibrary(category)
            .children[static_cast<std::size_t>(d.loadedEntry(category))];
    }
    static void rightClick(CZT40DialogKeyMapSettings& d, int id) {
        const QPoint p = centre(*d.record(id));
        sendMouse(&d, QEvent::MouseButtonRelease, p, Qt::RightButton);
    }

    std::int64_t now = 5000000000; // a steady clock is never 0
    std::shared_ptr<CountingSource> hook = std::make_shared<CountingSource>();
};

int recordButton(int category) {
    switch (category) {
    case kCategoryMacro:
        return kEditorRecordMacro;
    case kCategoryEmulate:
        return kEditorRecordEmulation;
    default:
        return kEditorRecordCombo;
    }
}

} // namespace

// --- captures ---

TEST_F(Recorder, ACaptureStartsOnlyWhereItsListCanTakeIt) {
    struct Case {
        const char* what;
        int category;
        bool comboMode;
        bool emptyLibrary;
        int button;
        int* (*flag)(CZT40DialogKeyMapSettings&);
        bool starts;
    };
    auto single = [](CZT40DialogKeyMapSettings& d) { return &d.recorder().state.recordingSingle; };
    auto combo = [](CZT40DialogKeyMapSettings& d) { return &d.recorder().state.recordingCombo; };
    auto macro = [](CZT40DialogKeyMapSettings& d) { return &d.recorder().state.recordingMacro; };
    auto emulation = [](CZT40DialogKeyMapSettings& d) {
        return &d.recorder().state.recordingEmulation;
    };
    const Case cases[] = {
        {"single key", 1, false, false, kEditorRecordSingle, single, true},
        {"single key in combination mode", 1, true, false, kEditorRecordSingle, single, false},
        {"combination", 1, true, false, kEditorRecordCombo, combo, true},
        {"combination in single-key mode", 1, false, false, kEditorRecordCombo, combo, false},
        {"combination, empty library", 1, true, true, kEditorRecordCombo, combo, false},
        {"macro", 2, false, false, kEditorRecordMacro, macro, true},
        {"macro, empty library", 2, false, true, kEditorRecordMacro, macro, false},
        {"emulation", 3, false, false, kEditorRecordEmulation, emulation, true},
        {"emulation, empty library", 3, false, true, kEditorRecordEmulation, emulation, false},
    };
    const ListRecord libraries[] = {store->comboLibrary, store->macroLibrary,
                                    store->emulationLibrary};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListRecord* stored[] = {&store->comboLibrary, &store->macroLibrary,
                                &store->emulationLibrary};
        for (int i = 0; i < 3; ++i)
            stored[i]->copyFrom(c.emptyLibrary ? ListRecord{} : libraries[i]);
        hook->starts = hook->stops = 0;
        auto d = openOn(c.category, c.comboMode);
        const Items before = d->workingList(c.category).items;
        click(*d, c.button);
        EXPECT_EQ(*c.flag(*d) != 0, c.starts);
        EXPECT_EQ(hook->starts, c.starts ? 1 : 0);
        if (!c.starts) {
            EXPECT_EQ(d->workingList(c.category).items, before);
            continue;
        }
        // The hook goes to this window; the button shows that it runs.
        EXPECT_EQ(hook->window, d->handle());
        EXPECT_TRUE(checked(*d, c.button));
        EXPECT_EQ(d->recorder().state.lastEventCode, -1);
        if (c.button != kEditorRecordSingle) // a recording replaces the list
            EXPECT_TRUE(d->workingList(c.category).items.empty());
        click(*d, c.button); // the next click stops it
        EXPECT_EQ(*c.flag(*d), 0);
        EXPECT_EQ(hook->stops, 1);
        EXPECT_FALSE(checked(*d, c.button));
    }
}

TEST_F(Recorder, RecordingsGiveTheItemsOfTheirKind) {
    struct Case {
        const char* what;
        int category;
        bool automaticDelay;
        std::vector<Stroke> strokes;
        Items shown;   // the working list after the stopping click
        Items library; // the entry it was loaded from
    };
    const Items typedAB = {u"A Down", u"<100 ms>", u"A UP", u"<150 ms>",
                           u"B Down", u"<150 ms>", u"B UP"};
    auto withTail = [](Items items) {
        items.push_back(u"<50 ms>");
        return items;
    };
    const std::vector<Stroke> ab = {{0, D, 'A'}, {100, U, 'A'}, {250, D, 'B'}, {400, U, 'B'}};
    const Case cases[] = {
        {"macro with recorded delays", 2, false, ab, withTail(typedAB), typedAB},
        {"macro with the automatic delay",
         2,
         true,
         ab,
         {u"A Down", u"A UP", u"B Down", u"B UP"},
         {u"A Down", u"A UP", u"B Down", u"B UP"}},
        // Repeats of a held key are dropped, and the hold lasts until the release.
        {"held key",
         2,
         false,
         {{0, D, 'A'}, {500, D, 'A'}, {533, D, 'A'}, {566, D, 'A'}, {1000, U, 'A'}},
         withTail({u"A Down", u"<1000 ms>", u"A UP"}),
         {u"A Down", u"<1000 ms>", u"A UP"}},
        // The release of a key held when the recording began starts nothing.
        {"key held before",
         2,
         false,
         {{0, U, 'A'}, {300, D, 'B'}, {400, U, 'B'}},
         withTail({u"B Down", u"<100 ms>", u"B UP"}),
         {u"B Down", u"<100 ms>", u"B UP"}},
        {"long pause",
         2,
         false,
         {{0, D, 'A'}, {70000, U, 'A'}},
         withTail({u"A Down", u"<65535 ms>", u"A UP"}),
         {u"A Down", u"<65535 ms>", u"A UP"}},
        {"numeric-pad Enter, Enter and right Ctrl",
         2,
         true,
         {{0, D, kEnter, true},
          {10, U, kEnter, true},
          {20, D, kEnter},
          {30, U, kEnter},
          {40, D, kRCtrl, true},
          {50, U, kRCtrl, true}},
         {u"(Enter) Down", u"(Enter) UP", u"ENTER Down", u"ENTER UP", u"RCTRL Down", u"RCTRL UP"},
         {u"(Enter) Down", u"(Enter) UP", u"ENTER Down", u"ENTER UP", u"RCTRL Down", u"RCTRL UP"}},
        {"Alt+Tab as system keys",
         2,
         true,
         {{0, SD, kLAlt}, {10, SD, 0x09}, {20, SU, 0x09}, {30, SU, kLAlt}},
         {u"LALT Down", u"TAB Down", u"TAB UP", u"LALT UP"},
         {u"LALT Down", u"TAB Down", u"TAB UP", u"LALT UP"}},
        // Presses only; a key pressed again after its release counts again.
        {"combination Ctrl Alt Delete Ctrl",
         1,
         false,
         {{0, D, kLCtrl},
          {10, SD, kLAlt},
          {20, D, kDel, true},
          {30, D, kDel, true},
          {40, U, kDel, true},
          {50, U, kLAlt},
          {60, U, kLCtrl},
          {70, D, kLCtrl}},
         {u"LCTRL", u"LALT", u"DEL", u"LCTRL"},
         {u"LCTRL", u"LALT", u"DEL", u"LCTRL"}},
        {"combination of seven keys",
         1,
         false,
         {{0, D, 'A'},
          {1, D, 'B'},
          {2, D, 'C'},
          {3, D, 'D'},
          {4, D, 'E'},
          {5, D, 'F'},
          {6, D, 'G'}},
         {u"A", u"B", u"C", u"D", u"E", u"F"},
         {u"A", u"B", u"C", u"D", u"E", u"F"}},
        {"emulation of three letters",
         3,
         false,
         {{0, D, 'A'}, {10, U, 'A'}, {20, D, 'B'}, {25, D, 'B'}, {30, U, 'B'}, {40, D, 'C'}},
         {u"A", u"B", u"C"},
         {u"A", u"B", u"C"}},
        {"emulation of one key twice and seven keys",
         3,
         false,
         {{0, D, 'A'},
          {1, U, 'A'},
          {2, D, 'A'},
          {3, D, 'B'},
          {4, D, 'C'},
          {5, D, 'D'},
          {6, D, 'E'},
          {7, D, 'F'}},
         {u"A", u"A", u"B", u"C", u"D", u"E"},
         {u"A", u"A", u"B", u"C", u"D", u"E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->macroLibrary.children[0].IsAutoInterval = c.automaticDelay;
        auto d = openOn(c.category, c.category == kCategorySingleCombo);
        click(*d, recordButton(c.category));
        type(c.strokes);
        click(*d, recordButton(c.category));
        EXPECT_EQ(d->workingList(c.category).items, c.shown);
        EXPECT_EQ(entry(*d, c.category).items, c.library);
        EXPECT_EQ(d->workingLibrary(c.category).children[1].items.size(), 1u); // untouched
        if (c.category != kCategorySingleCombo)
            EXPECT_EQ(d->itemBar->scrollInfo().nMax, static_cast<int>(c.shown.size()) + 8);
    }
}

TEST_F(Recorder, TheSingleKeyIsTheKeyPressedAndAKeyWithoutDeviceCodeIsNamed) {
    struct Case {
        std::vector<Stroke> strokes;
        int code;
        const char16_t* name;
        const char* box; // nullptr: none
    };
    const Case cases[] = {
        {{{0, D, 'A'}, {10, D, 'A'}, {20, U, 'A'}}, 0x41, u"A", nullptr},
        {{{0, D, kEnter, true}}, 269, u"(Enter)", nullptr},
        {{{0, D, kRCtrl, true}, {5, U, kRCtrl, true}}, 0xA3, u"RCTRL", nullptr},
        // F13 has no device key code: a box names code, device code and the code back.
        {{{0, D, 0x7C}, {10, D, 0x7C}}, 1023, u"-- --", "a=124, b=0, c=1023"},
    };
    for (const Case& c : cases) {
        dialogs->boxes.clear();
        auto d = openOn(kCategorySingleCombo);
        click(*d, kEditorRecordSingle);
        type(c.strokes);
        EXPECT_EQ(d->singleKeyCode, c.code);
        EXPECT_EQ(shown(*d, kEditorSingleKeyName), c.name);
        ASSERT_EQ(dialogs->boxes.size(), c.box ? 1u : 0u); // once, however long it is held
        if (c.box) {
            EXPECT_EQ(dialogs->boxes[0].text, QString::fromLatin1(c.box));
            EXPECT_EQ(dialogs->boxes[0].caption, QString::fromStdU16String(store->modelName()));
        }
        // OK stops the capture and stores what it can.
        click(*d, kEditorOk);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(store->keyMode[50][0], c.box ? 0 : 1);
    }
}

TEST_F(Recorder, TheGenericShiftCodeBecomesTheShiftKeyThatIsHeld) {
    store->macroLibrary.children[0].IsAutoInterval = true;
    auto d = openOn(kCategoryMacro);
    PhysicalKeys& keys = physicalKeys();
    keys.forgetHeld();
    click(*d, kEditorRecordMacro);
    // The recorder remembers the Shift keys for the whole run: a first release with no
    // Shift key changed leaves the code as it is and brings that memory up to date.
    type({{0, U, 16}});
    keys.press(0xA0);
    type({{0, D, 16}});
    keys.release(0xA0);
    type({{0, U, 16}});
    keys.press(0xA1);
    type({{0, D, 16}, {10, D, 16}}); // held
    keys.release(0xA1);
    type({{0, U, 16}});
    type({{0, D, 16}});            // neither is down
    click(*d, kEditorRecordMacro); // stopped while it is held: it is released
    EXPECT_EQ(d->workMacro.items, (Items{u"LSHIFT Down", u"LSHIFT UP", u"RSHIFT Down", u"RSHIFT UP",
                                         u"SHIFT Down", u"SHIFT UP"}));
}

TEST_F(Recorder, MacrosStopGrowingAtTheirLimit) {
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        store->macroLibrary.children[0].IsAutoInterval = automatic;
        auto d = openOn(kCategoryMacro);
        click(*d, kEditorRecordMacro);
        std::vector<Stroke> strokes;
        for (int i = 0; i < 1700; ++i)
            strokes.push_back({i, i % 2 ? U : D, i % 4 < 2 ? 'A' : 'B'});
        type(strokes);
        const int limit = automatic ? 1600 : 799;
        ASSERT_EQ(d->workMacro.items.size(), static_cast<std::size_t>(limit));
        EXPECT_EQ(d->workMacro.items.back(), u"B UP"); // a key, not a delay
        click(*d, kEditorRecordMacro);
        EXPECT_EQ(d->workMacro.items.size(), static_cast<std::size_t>(limit)); // no "<50 ms>"
        EXPECT_EQ(d->itemBar->scrollInfo().nMax, limit + 8);
    }
}

TEST_F(Recorder, OkDuringARecordingOnlyStopsItAndTheKeyGetsTheEndingPause) {
    auto d = openOn(kCategoryMacro);
    d->show();
    click(*d, kEditorRecordMacro);
    type({{0, D, 'A'}, {80, U, 'A'}});
    click(*d, kEditorOk);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->recorder().state.recordingMacro, 0);
    EXPECT_EQ(hook->stops, 1);
    click(*d, kEditorOk);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(store->keyMode[50][0], 3);
    EXPECT_EQ(store->keyLists[50][0].items, (Items{u"A Down", u"<80 ms>", u"A UP", u"<50 ms>"}));
    EXPECT_EQ(store->macroLibrary.children[0].items, (Items{u"A Down", u"<80 ms>", u"A UP"}));
    // Closing the window in the middle of a capture removes the hook as well.
    auto e = openOn(kCategoryEmulate);
    e->show();
    click(*e, kEditorRecordEmulation);
    e->close();
    EXPECT_EQ(e->recorder().state.recordingEmulation, 0);
    EXPECT_EQ(hook->stops, 2);
}

// What is highlighted is what is edited: a scroll of the library loads the entry under the
// cursor, and a recording then changes that entry and no other.
TEST_F(Recorder, ARecordingReachesTheHighlightedEntryAfterAScroll) {
    auto d = openOn(kCategoryMacro);
    const ListRecord first = d->workMacroLibrary.children[0];
    d->libraryBarScrolled(kScrollLineDown, 0);
    ASSERT_EQ(d->workMacroLibrary.CursorPos, 1);
    EXPECT_EQ(d->workMacro.items, Items{u"Y Down"}); // m2's items are shown
    EXPECT_TRUE(checked(*d, kEditorFirstMacroRow + 1));
    click(*d, kEditorRecordMacro);
    type({{0, D, 'Q'}, {20, U, 'Q'}});
    click(*d, kEditorRecordMacro);
    EXPECT_TRUE(sameList(d->workMacroLibrary.children[0], first));
    EXPECT_EQ(d->workMacroLibrary.children[1].items, (Items{u"Q Down", u"<20 ms>", u"Q UP"}));
    // A click on the highlighted row now renames the entry it shows.
    click(*d, kEditorFirstMacroRow + 1);
    EXPECT_TRUE(d->editingInPlace);
}

// OK stores the key by the category shown, and every library as it was left: a macro
// recorded before switching to Multimedia stays in the macro library.
TEST_F(Recorder, OkKeepsALibraryEditedInAnotherCategory) {
    auto d = openOn(kCategoryMacro);
    d->show();
    click(*d, kEditorMacroNew);
    typeName(*d, QStringLiteral("mine"));
    click(*d, kEditorRecordMacro);
    type({{0, D, 'A'}, {30, U, 'A'}});
    click(*d, kEditorRecordMacro);
    click(*d, kEditorFirstTab + 3);   // Multimedia
    click(*d, kEditorFirstMedia + 6); // Volume Up
    click(*d, kEditorOk);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(store->keyMode[50][0], 5);
    ASSERT_EQ(store->macroLibrary.items.size(), 3u);
    EXPECT_EQ(store->macroLibrary.items[2], u"mine");
    EXPECT_EQ(store->macroLibrary.children[2].items, (Items{u"A Down", u"<30 ms>", u"A UP"}));
}

// A capture that loses the keyboard (another window, the desktop's window switcher, a
// broken grab) ends there: every key held gets its release, so the keyboard never plays a
// key that stays down.
TEST_F(Recorder, AKeyboardLostDuringACaptureBalancesTheMacro) {
    auto d = openOn(kCategoryMacro);
    d->show();
    click(*d, kEditorRecordMacro);
    type({{0, D, 0xA2}, {10, D, 0xA4}, {10, D, 'T'}, {5, U, 'T'}}); // LCTRL, LALT held
    QEvent lost(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(d.get(), &lost);
    EXPECT_FALSE(d->recorder().capturing());
    Items presses, releases;
    for (const std::u16string& item : d->workMacro.items) {
        if (item.ends_with(u" Down"))
            presses.push_back(item.substr(0, item.size() - 5));
        else if (item.ends_with(u" UP"))
            releases.push_back(item.substr(0, item.size() - 3));
    }
    std::sort(presses.begin(), presses.end());
    std::sort(releases.begin(), releases.end());
    EXPECT_EQ(presses, releases);
    EXPECT_EQ(presses.size(), 3u);
    // The library entry holds the balanced macro too.
    EXPECT_EQ(d->workMacroLibrary.children[0].items.size() + 1, d->workMacro.items.size());
}

// --- the macro's items ---

TEST_F(Recorder, TheMouseMenuInsertsActionsSoKeysAndDelaysAlternate) {
    const std::u16string left = u"Mouse Key Left", right = u"Mouse Key Right",
                         middle = u"Mouse Key Middle", wheelDown = u"Mouse Wheel Dn";
    const Items automatic = {u"A Down", u"A UP", u"B Down"};
    struct Case {
        const char* what;
        Items items;
        bool automaticDelay;
        int row;
        int menuIndex; // -1: dismissed
        Items expected;
    };
    const Case cases[] = {
        {"Left Click before a delay",
         kTimed,
         false,
         1,
         2,
         {u"A Down", u"<0 ms>", left, u"<0 ms>", left, u"<20 ms>", u"A UP", u"<30 ms>", u"B Down"}},
        {"Right Press before a key",
         kTimed,
         false,
         2,
         3,
         {u"A Down", u"<20 ms>", right, u"<0 ms>", u"A UP", u"<30 ms>", u"B Down"}},
        {"Wheel Down before the first key",
         kTimed,
         false,
         0,
         10,
         {wheelDown, u"<0 ms>", u"A Down", u"<20 ms>", u"A UP", u"<30 ms>", u"B Down"}},
        {"Middle Click with the automatic delay",
         automatic,
         true,
         1,
         8,
         {u"A Down", middle, middle, u"A UP", u"B Down"}},
        {"Delete a key and its delay", kTimed, false, 2, 11, {u"A Down", u"<20 ms>", u"B Down"}},
        {"Delete the last key and the delay before it",
         kTimed,
         false,
         4,
         11,
         {u"A Down", u"<20 ms>", u"A UP"}},
        {"Delete with the automatic delay", automatic, true, 0, 11, {u"A UP", u"B Down"}},
        {"dismissed", kTimed, false, 1, -1, kTimed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->macroLibrary.children[0] = makeList(c.items, 9);
        store->macroLibrary.children[0].IsAutoInterval = c.automaticDelay;
        auto d = openOn(kCategoryMacro);
        dialogs->menus.clear();
        dialogs->menuAnswer = c.menuIndex;
        rightClick(*d, kEditorFirstMacroItem + c.row);
        ASSERT_EQ(dialogs->menus.size(), 1u);
        EXPECT_EQ(d->recorder().state.menuRow, kEditorFirstMacroItem + c.row);
        EXPECT_EQ(d->workMacro.items, c.expected);
        EXPECT_EQ(entry(*d, kCategoryMacro).items, c.expected);
        EXPECT_EQ(d->itemBar->scrollInfo().nMax, static_cast<int>(c.expected.size()) + 8);
    }
}

TEST_F(Recorder, TheMouseMenuSpeaksTheLanguageAndShowsOnlyOverItems) {
    const QChar mark = DialogServices::kSubmenuMark;
    for (const char* language : {"en-US", "zh-CN"}) {
        store->language = language;
        auto d = openOn(kCategoryMacro);
        dialogs->menus.clear();
        rightClick(*d, kEditorFirstMacroItem);
        ASSERT_EQ(dialogs->menus.size(), 1u);
        const QStringList& m = dialogs->menus[0];
        ASSERT_EQ(m.size(), 12);
        if (store->isChinese()) {
            EXPECT_EQ(m[0], QString::fromUtf16(u"鼠标左键") + mark + QString::fromUtf16(u"按下"));
            EXPECT_EQ(m[9], QString::fromUtf16(u"滚轮") + mark + QString::fromUtf16(u"前翻"));
            EXPECT_EQ(m[11], QString::fromUtf16(u"删除"));
        } else {
            EXPECT_EQ(m[2], QStringLiteral("Left Click") + mark + QStringLiteral("Click"));
            EXPECT_EQ(m[7], QStringLiteral("Middle Click") + mark + QStringLiteral("Release"));
            EXPECT_EQ(m[10], QStringLiteral("Wheel") + mark + QStringLiteral("Down"));
            EXPECT_EQ(m[11], QStringLiteral("Delete"));
        }
        // No menu on a row without an item, on the library list, or while recording.
        rightClick(*d, kEditorFirstMacroItem + 1);
        rightClick(*d, kEditorFirstMacroRow);
        click(*d, kEditorRecordMacro);
        rightClick(*d, kEditorFirstMacroItem);
        EXPECT_EQ(dialogs->menus.size(), 1u);
        click(*d, kEditorRecordMacro);
    }
}

TEST_F(Recorder, InsertionsBeyondTheLimitAreCutFromTheEnd) {
    Items full;
    for (int i = 0; i < 799; ++i)
        full.push_back(i % 2 ? delay(i) : QStringLiteral("K%1 Down").arg(i).toStdU16String());
    store->macroLibrary.children[0] = makeList(full, 9);
    auto d = openOn(kCategoryMacro);
    dialogs->menuAnswer = 2; // Left Click: two clicks, four items
    rightClick(*d, kEditorFirstMacroItem);
    ASSERT_EQ(d->workMacro.items.size(), 799u);
    EXPECT_EQ(d->workMacro.items[0], u"Mouse Key Left");
    EXPECT_EQ(d->workMacro.items[4], u"K0 Down");
    EXPECT_EQ(d->workMacro.items.back(), u"K794 Down");
    EXPECT_EQ(entry(*d, kCategoryMacro).items.size(), 799u);
}

TEST_F(Recorder, TheDelayEditorTakesANumberForTheSelectedDelay) {
    struct Case {
        const char* typed;
        const char16_t* stored;
    };
    const Case cases[] = {
        {"123", u"<123 ms>"}, {"70000", u"<65535 ms>"}, {"99999999999", u"<65535 ms>"},
        {"-5", u"<0 ms>"},    {"abc", u"<0 ms>"},       {"12abc", u"<12 ms>"},
        {"", u"<0 ms>"}};
    store->macroLibrary.children[0] = makeList(kTimed, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto d = openOn(kCategoryMacro);
        click(*d, kEditorFirstMacroItem + 1); // select the delay
        EXPECT_FALSE(d->recorder().state.editingDelay);
        click(*d, kEditorFirstMacroItem + 1); // again: edit it
        ASSERT_TRUE(d->recorder().state.editingDelay);
        EXPECT_EQ(d->inPlaceEdit->text(), QStringLiteral("20"));
        EXPECT_EQ(d->inPlaceEdit->geometry(), QRect(213, 128, 142, 13));
        d->inPlaceEdit->setText(QString::fromLatin1(c.typed));
        click(*d, kEditorFirstMacroItem); // any click commits, and only commits
        EXPECT_FALSE(d->recorder().state.editingDelay);
        EXPECT_FALSE(d->inPlaceEdit->isVisible());
        EXPECT_EQ(d->workMacro.CursorPos, 1);
        EXPECT_EQ(d->workMacro.items[1], c.stored);
        EXPECT_EQ(entry(*d, kCategoryMacro).items[1], c.stored);
    }
    // A key item opens no editor; neither does an emulation row.
    auto d = openOn(kCategoryMacro);
    click(*d, kEditorFirstMacroItem);
    click(*d, kEditorFirstMacroItem);
    EXPECT_FALSE(d->recorder().state.editingDelay);
    // The item bar commits an open editor before it scrolls.
    click(*d, kEditorFirstMacroItem + 3);
    click(*d, kEditorFirstMacroItem + 3);
    d->inPlaceEdit->setText(QStringLiteral("7"));
    d->recorder().itemBarScrolled(kScrollLineDown, 0);
    EXPECT_EQ(d->workMacro.items[3], u"<7 ms>");
}

// --- play options ---

TEST_F(Recorder, PlayModesAndTheEditsKeepTheirRanges) {
    auto d = openOn(kCategoryMacro);
    for (int id : {kEditorPlayWhileHeld, kEditorPlayToggle, kEditorPlayTimes}) {
        click(*d, id);
        const int mode = id == kEditorPlayTimes ? 0 : id == kEditorPlayWhileHeld ? 1 : 2;
        EXPECT_EQ(d->workMacro.PlayMode, mode);
        EXPECT_EQ(entry(*d, kCategoryMacro).PlayMode, mode);
        EXPECT_TRUE(checked(*d, id));
        EXPECT_EQ(d->cyclesEdit->isEnabled(), mode == 0); // cycles count in times play only
    }
    struct Case {
        int category;
        QLineEdit* (*edit)(CZT40DialogKeyMapSettings&);
        const char* typed;
        const char* shown;
        int value;
    };
    auto cycles = [](CZT40DialogKeyMapSettings& e) { return e.cyclesEdit; };
    auto delayEdit = [](CZT40DialogKeyMapSettings& e) { return e.delayEdit; };
    const Case cases[] = {
        {2, cycles, "7", "7", 7},
        {2, cycles, "300", "255", 255},
        {2, cycles, "0", "1", 1},
        {2, cycles, "", "1", 1},
        {2, delayEdit, "250", "250", 250},
        {2, delayEdit, "70000", "60000", 60000},
        {3, cycles, "150", "150", 150},
        {3, cycles, "7000", "6000", 6000},
        {3, cycles, "99999999999", "6000", 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto e = openOn(c.category);
        c.edit(*e)->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit(*e)->text(), QString::fromLatin1(c.shown));
        const ListRecord& work = e->workingList(c.category);
        const int got = c.category == kCategoryEmulate ? work.Delay
                        : c.edit(*e) == e->cyclesEdit  ? work.Cycles
                                                       : work.Delay;
        EXPECT_EQ(got, c.value);
        EXPECT_TRUE(entry(*e, c.category).sameDefinition(work));
    }
}

TEST_F(Recorder, DelayModesRebuildTheListOnceAndKeepKeys) {
    store->macroLibrary.children[0] =
        makeList({u"A Down", u"<10 ms>", u"A UP", u"<20 ms>", u"B Down", u"<50 ms>"}, 9);
    auto d = openOn(kCategoryMacro);
    const Items keys = {u"A Down", u"A UP", u"B Down"};
    const Items timed = {u"A Down", u"<30 ms>", u"A UP", u"<30 ms>", u"B Down"};
    struct Step {
        int clicked;
        const char* delayText; // typed into edit 1002 first; nullptr: nothing
        const Items& items;
        bool automatic;
    };
    const Step steps[] = {
        {kEditorAutoDelay, nullptr, keys, true},
        {kEditorAutoDelay, nullptr, keys, true}, // already so: nothing is dropped
        {kEditorRecordedDelay, "30", timed, false},
        {kEditorRecordedDelay, nullptr, timed, false}, // no delays next to delays
        {kEditorAutoDelay, nullptr, keys, true},
    };
    for (const Step& s : steps) {
        if (s.delayText)
            d->delayEdit->setText(QString::fromLatin1(s.delayText));
        click(*d, s.clicked);
        EXPECT_EQ(d->workMacro.items, s.items);
        EXPECT_EQ(d->workMacro.IsAutoInterval, s.automatic);
        EXPECT_EQ(entry(*d, kCategoryMacro).items, s.items);
        EXPECT_EQ(d->delayEdit->isEnabled(), s.automatic);
        EXPECT_TRUE(checked(*d, s.automatic ? kEditorAutoDelay : kEditorRecordedDelay));
        EXPECT_FALSE(checked(*d, s.automatic ? kEditorRecordedDelay : kEditorAutoDelay));
    }
    EXPECT_EQ(d->workMacro.Delay, 30);

    // 1600 keys with the automatic delay would be 3199 items with recorded delays.
    Items many;
    for (int i = 0; i < 1600; ++i)
        many.push_back(QStringLiteral("K%1 Down").arg(i).toStdU16String());
    store->macroLibrary.children[0] = makeList(many, 9);
    store->macroLibrary.children[0].IsAutoInterval = true;
    auto e = openOn(kCategoryMacro);
    // The user is asked first; No keeps the automatic delay and every key.
    dialogs->boxes.clear();
    dialogs->answers = {DialogServices::No};
    click(*e, kEditorRecordedDelay);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].buttons, DialogServices::Buttons::YesNo);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QStringLiteral("drops the last 1200")))
        << dialogs->boxes[0].text.toStdString();
    EXPECT_EQ(e->workMacro.items.size(), 1600u);
    EXPECT_TRUE(e->workMacro.IsAutoInterval);
    // Yes cuts to what recorded delays hold.
    dialogs->answers = {DialogServices::Yes};
    click(*e, kEditorRecordedDelay);
    ASSERT_EQ(e->workMacro.items.size(), 799u);
    EXPECT_EQ(e->workMacro.items.back(), u"K399 Down");
    EXPECT_EQ(entry(*e, kCategoryMacro).items.size(), 799u);
    // Back to the automatic delay: the whole macro is there again.
    click(*e, kEditorAutoDelay);
    ASSERT_EQ(e->workMacro.items.size(), 1600u);
    EXPECT_EQ(e->workMacro.items, many);
    EXPECT_EQ(entry(*e, kCategoryMacro).items, many);
}

// --- the item bar ---

TEST_F(Recorder, TheItemBarMovesTheCursorAndTheView) {
    Items twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(QStringLiteral("K%1").arg(i).toStdU16String());
    store->emulationLibrary.children[0] = makeList(twenty, 9);
    auto d = openOn(kCategoryEmulate);
    ASSERT_EQ(d->itemBar->scrollInfo().nMax, 28);
    struct Step {
        int code;
        int track;
        int pos; // of the bar
        int viewStartAt;
        int cursorPos;
    };
    const Step steps[] = {
        {kScrollLineDown, 0, 1, 0, 1},      {kScrollPageDown, 0, 10, 10, 0},
        {kScrollLineUp, 0, 9, 9, 0},        {kScrollLineDown, 0, 10, 9, 1},
        {kScrollThumbTrack, 19, 19, 19, 0}, {kScrollPageDown, 0, 20, 19, 0}, // at the end
        {kScrollThumbPosition, 2, 2, 2, 0}, {kScrollPageUp, 0, 0, 0, 0},
        {kScrollLineUp, 0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pos);
        d->recorder().itemBarScrolled(s.code, s.track);
        EXPECT_EQ(d->itemBar->scrollInfo().nPos, s.pos);
        EXPECT_EQ(d->workEmulation.ViewStartAt, s.viewStartAt);
        EXPECT_EQ(d->workEmulation.CursorPos, s.cursorPos);
    }
    EXPECT_EQ(shown(*d, kEditorFirstEmuItem), u"K0");
    // A click on a row selects it; the bar follows.
    click(*d, kEditorFirstEmuItem + 4);
    EXPECT_EQ(d->workEmulation.CursorPos, 4);
    EXPECT_EQ(d->itemBar->scrollInfo().nPos, 4);
}

// --- the virtual keyboard ---

TEST_F(Recorder, TheVirtualKeyboardPicksACombination) {
    auto d = openOn(kCategorySingleCombo, true);
    d->show();
    bool picked = false;
    QTimer::singleShot(0, [&] {
        auto* picker = dynamic_cast<ZT40DialogVirtual*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->pickMode, 2);
        for (int code : {67, 69, 84}) { // Ctrl, Alt, Delete
            picker->clickAt(centre(*picker->keyRecord(code)));
            picker->singleClickWaitEnded();
        }
        picker->clickAt(centre(picker->buttons[1])); // OK
        picker->singleClickWaitEnded();
        picked = true;
    });
    click(*d, kEditorVirtualCombo);
    ASSERT_TRUE(picked);
    EXPECT_EQ(d->workCombo.items, (Items{u"LCTRL", u"LALT", u"DEL"}));
    d->renderFrame();
    EXPECT_EQ(d->comboBox->toPlainText(), QStringLiteral("LCTRL + LALT + DEL"));
    // The pick is the key's, not the library's, until something else stores it.
    EXPECT_EQ(entry(*d, kCategorySingleCombo).items, Items{u"X"});
    click(*d, kEditorOk);
    EXPECT_EQ(store->keyMode[50][0], 2);
    EXPECT_EQ(store->keyLists[50][0].items, (Items{u"LCTRL", u"LALT", u"DEL"}));

    // Not in single-key mode, not during a combination capture.
    store->keyMode[50][0] = 0;
    auto e = openOn(kCategorySingleCombo, true);
    e->show();
    click(*e, kEditorRecordCombo);
    click(*e, kEditorVirtualCombo); // would wait for the picker
    EXPECT_EQ(e->recorder().state.recordingCombo, 1);
    click(*e, kEditorRecordCombo);
    click(*e, kEditorSingleMode);
    click(*e, kEditorVirtualCombo);
    EXPECT_EQ(dynamic_cast<ZT40DialogVirtual*>(QApplication::activeModalWidget()), nullptr);
    d->hide();
    e->hide();
}

namespace {

// A host of plain lists: the recorder needs nothing of a window beyond its host.
class ListsHost : public KeyRecorderHost {
public:
    explicit ListsHost(ConfigStore& s) : store(s) {
        for (ListRecord& l : lists)
            l.SizeOfView = 9;
    }
    WindowHandle recorderWindow() const override { return 0; }
    QWidget* recorderWidget() override { return nullptr; }
    ConfigStore& recorderStore() override { return store; }
    int shownCategory() const override { return kCategoryMacro; }
    bool combinationMode() const override { return false; }
    void singleKeyTaken(int) override {}
    ListRecord& workingList(int category) override { return lists[category - 1]; }
    bool libraryEmpty(int) const override { return false; }
    void writeBack(int category) override { entries[category - 1].copyFrom(lists[category - 1]); }
    void openInPlaceEditor(int, const QString&) override {}
    void commitInPlaceEditor() override {}
    void recorderChanged(int) override {}
    void recorderRepaint() override {}
    int itemBarMoved(int, int) override { return -1; }
    int recordIdAt(QPoint) const override { return -1; }
    QPoint globalPosition(QPoint p) const override { return p; }

    ConfigStore& store;
    ListRecord lists[3];   // the working lists of Single/Combo, Macro, Emulate
    ListRecord entries[3]; // the library entries they are written back to
};

} // namespace

TEST_F(Recorder, RecordsThroughItsHostAlone) {
    ListsHost host(*store);
    KeyRecorder recorder(host);
    recorder.setClock([this] { return now; });
    recorder.startCapture(kEditorRecordMacro);
    ASSERT_TRUE(recorder.capturing());
    EXPECT_EQ(hook->starts, 1);
    const std::uintptr_t release = std::uintptr_t{1} << 31;
    recorder.keystroke(kLCtrl, 0);
    now += 40 * 1000000;
    recorder.keystroke('A', 0);
    now += 10 * 1000000;
    recorder.keystroke(release | 'A', 0);
    recorder.stopCapture(); // LCTRL still held: released
    EXPECT_FALSE(recorder.capturing());
    const Items recorded = {u"LCTRL Down", u"<40 ms>", u"A Down",  u"<10 ms>",
                            u"A UP",       u"<0 ms>",  u"LCTRL UP"};
    EXPECT_EQ(host.entries[kCategoryMacro - 1].items, recorded);
    Items withPause = recorded;
    withPause.push_back(u"<50 ms>");
    EXPECT_EQ(host.lists[kCategoryMacro - 1].items, withPause);
}
