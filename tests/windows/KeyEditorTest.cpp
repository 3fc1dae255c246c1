// The key assignment editor: its record table, what it shows when it opens, the
// categories and their controls, the choices and what OK stores, Default, Clear and
// Cancel, the click guard, the tooltips, the three library panels and the link between a
// working list and its library entry, and its pictures.

#include "KeyEditorFixture.h"
#include "StoreBuilders.h"

#include "KeyEditorPainter.h"

#include "app/shell/CSkinScrollBar.h"
#include "app/shell/SkinImageIds.h"
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"
#include "app/windows/keyeditor/KeyEditorRecords.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

#include <set>

namespace {

// Two-item combination list used as the key list and library entry content across many tests;
// after OK, stores are compared against it by items only.
const std::vector<std::u16string> kCopy = {u"LCTRL", u"C"};
// Three-item macro list used wherever mode 3 needs macro content, and as the entry the editor must
// find again in the macro library when it opens.
const std::vector<std::u16string> kMacroA = {u"A Down", u"<20 ms>", u"A UP"};

} // namespace

// --- the record table ---

TEST(KeyEditorRecords, TableAsTheWindowAndThePicturesUseIt) {
    // The table is sized by kKeyEditorRecordCount and filled in place, so every slot exists even
    // when unused and the count checks below cover the whole table.
    std::vector<SkinButton> b(kKeyEditorRecordCount);
    fillKeyEditorRecords(b.data());
    std::size_t used = 0;
    for (const SkinButton& r : b)
        used += r.used() ? 1 : 0;
    // Exactly 214 records are in use, and every record from index 214 on carries id -1.
    EXPECT_EQ(used, 214u);
    for (std::size_t i = 214; i < b.size(); ++i)
        EXPECT_EQ(b[i].id, -1) << i;

    // An id can be shared by a hot area and its caption label, and 262 and 351 each by two labels,
    // so the search matches the label kind as well and returns the earliest match in table order.
    // It returns nullptr when nothing matches, which the missing-id checks rely on.
    auto first = [&](int id, bool label) -> const SkinButton* {
        for (const SkinButton& r : b)
            if (r.id == id && (r.isLabel != 0) == label)
                return &r;
        return nullptr;
    };
    // rect is in design pixels as left, top, right, bottom; the captions are compared in both
    // languages only when zh is given.
    struct Case {
        int id;
        bool label;
        SkinRect rect;
        const char16_t* zh; // nullptr: not checked
        const char16_t* en;
    };
    const Case cases[] = {
        {40, true, {1, 12, 573, 33}, u"按键设置面板", u"Key Settings"},
        {90, false, {18, 48, 95, 80}, nullptr, nullptr},
        {96, false, {486, 48, 563, 80}, nullptr, nullptr},
        {33, true, {252, 56, 329, 80}, u"多媒体", u"Multimedia"},
        {30, true, {18, 56, 95, 80}, u"单/组合键", u"Single/Com"},
        {97, false, {545, 10, 565, 30}, nullptr, nullptr},
        {87, false, {33, 320, 117, 353}, nullptr, nullptr},
        {37, true, {37, 328, 117, 353}, u"恢复默认", u"Default"},
        {41, true, {130, 328, 212, 353}, u"清空配置", u"Clear"},
        {88, false, {365, 320, 449, 353}, nullptr, nullptr},
        {39, true, {462, 328, 544, 353}, u"取消", u"Cancel"},
        {101, false, {50, 100, 110, 125}, nullptr, nullptr},
        {152, true, {230, 104, 275, 125}, u"组合键", u"Combo"},
        {153, true, {45, 135, 160, 155}, u"请输入一个单键：", u"Press a key:"},
        {158, true, {48, 166, 160, 188}, nullptr, nullptr},
        {155, true, {43, 212, 165, 238}, u"停止录制", u"Stop Rec"},
        {163, true, {43, 250, 165, 278}, u"虚拟键盘输入", u"Virtual Key Input"},
        {143, false, {378, 168, 522, 183}, nullptr, nullptr},
        {109, false, {375, 242, 525, 278}, nullptr, nullptr},
        {126, false, {214, 216, 355, 231}, nullptr, nullptr},
        {157, true, {290, 250, 350, 278}, u"删除", u"Delete"},
        {229, false, {37, 226, 178, 239}, nullptr, nullptr},
        {266, true, {114, 264, 174, 288}, u"删除", u"Remove"},
        {249, false, {213, 226, 355, 239}, nullptr, nullptr},
        {262, true, {407, 174, 475, 192}, u"自动延时", u"Auto delay"}, // the first 262
        {272, true, {407, 132, 570, 150}, u"按下播放，释放停止", u"Press play, release stop"},
        {357, true, {37, 95, 178, 111}, u"模拟击键列表", u"Emu List"},
        {351, true, {387, 112, 447, 130}, u"延时", u"Delay"}, // the first 351
        {302, false, {383, 150, 538, 176}, nullptr, nullptr},
        {401, false, {46, 152, 81, 188}, nullptr, nullptr},
        {418, false, {496, 235, 531, 272}, nullptr, nullptr},
        {452, true, {46, 207, 167, 230}, u"浏览器功能", u"Browser Function"},
        {511, false, {37, 267, 140, 283}, nullptr, nullptr},
        {564, true, {154, 148, 258, 164}, u"首延迟", u"First Delay"},
        {607, false, {301, 112, 337, 148}, nullptr, nullptr},
        {628, false, {460, 220, 496, 256}, nullptr, nullptr},
        {638, false, {460, 265, 496, 301}, nullptr, nullptr},
        {703, false, {340, 160, 420, 190}, nullptr, nullptr},
        {752, true, {251, 166, 331, 190}, u"睡眠", u"Sleep"},
    };
    // ASSERT_NE ends the test before r is dereferenced when an id is absent, so a wrong id shows
    // as that id rather than as a crash.
    for (const Case& c : cases) {
        const SkinButton* r = first(c.id, c.label);
        ASSERT_NE(r, nullptr) << c.id;
        EXPECT_EQ(r->rect, c.rect) << c.id;
        if (c.zh) {
            EXPECT_EQ(r->text("zh-CN"), c.zh) << c.id;
            EXPECT_EQ(r->text("en-US"), c.en) << c.id;
        }
    }
    // Ids that do not exist, and the second labels behind a shared id.
    for (int missing : {606, 615, 619, 629, 501, 419})
        EXPECT_EQ(first(missing, false), nullptr) << missing;
    // Each of 262 and 351 has a second label reading "ms" in English. A count of exactly 2 shows
    // that first() reached the other caption ("Auto delay", "Delay") for those ids.
    int ms = 0;
    for (const SkinButton& r : b)
        ms += (r.id == 262 || r.id == 351) && r.text("en-US") == u"ms" ? 1 : 0;
    EXPECT_EQ(ms, 2);

    // The looks the tables give.
    EXPECT_EQ(first(151, true)->checkedTextColor, (SkinColor{0, 255, 0}));
    // Record 101 starts checked straight from the table, before any window logic runs.
    EXPECT_EQ(first(101, false)->checked, 1);
    // These labels keep their caption hidden and use green text, the same colour record 151 uses
    // when checked.
    for (int stop : {155, 160, 268, 353}) {
        EXPECT_EQ(first(stop, true)->showCaption, 0) << stop;
        EXPECT_EQ(first(stop, true)->textColor, (SkinColor{0, 255, 0})) << stop;
    }
    for (int left : {162, 271, 358, 451, 452, 651, 652})
        EXPECT_EQ(first(left, true)->textFormat, 0) << left;
    // Record 269 is the one label here with textFormat 4 rather than 0.
    EXPECT_EQ(first(269, true)->textFormat, 4);
    // The list-row records carry list text at font size 11 with textFormat 0, so every row of a
    // list is painted alike.
    for (int row : {121, 141, 221, 241, 321, 349}) {
        EXPECT_TRUE(first(row, false)->isListText) << row;
        EXPECT_EQ(first(row, false)->fontSize, 11) << row;
        EXPECT_EQ(first(row, false)->textFormat, 0) << row;
    }

    // Runs of ids that are repainted together lie in consecutive records.
    const std::pair<int, int> runs[] = {{141, 143}, {121, 126}, {221, 229}, {241, 249}, {321, 329},
                                        {341, 349}, {401, 418}, {502, 514}, {701, 703}};
    // at is the index of the run's first id, and each following id must sit at at + (id - from).
    // For {141, 143}, if 141 is at index k, then 142 must be at k+1 and 143 at k+2.
    for (const auto& [from, to] : runs) {
        const auto at = first(from, false) - b.data();
        for (int id = from; id <= to; ++id)
            EXPECT_EQ(b[static_cast<std::size_t>(at + id - from)].id, id) << from;
    }

    // Every code hot area carries its code and, for icons, its tooltip; no two hot areas
    // that can be on screen together overlap, and all lie on the picture.
    for (int cat = 4; cat <= 7; ++cat) {
        // Each code table lists record ids with their hardware codes. A record's action must equal
        // its code, and only the mouse category lacks tooltips.
        const EditorCodeTable t = editorCodes(cat);
        for (std::size_t i = 0; i < t.count; ++i) {
            const SkinButton* r = first(t.codes[i].id, false);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->action, t.codes[i].hwCode);
            EXPECT_EQ(editorIdHasToolTip(r->id), cat != kCategoryMouse) << r->id;
        }
    }
    // The four code categories hold 18 + 13 + 34 + 3 = 68 codes in all.
    EXPECT_EQ(editorCodes(4).count + editorCodes(5).count + editorCodes(6).count +
                  editorCodes(7).count,
              18u + 13u + 34u + 3u);
    // The tooltip is looked up by language key with at(), so a missing en-US text throws and fails
    // the test.
    EXPECT_EQ(first(616, false)->tip.at("en-US"), u"FN key,Key's 2 layer must be set to FN");
    // For each category, only the hit areas that editorRecordInCategory counts for it are
    // collected, since records of different categories never share the screen and may overlap.
    for (int cat = 1; cat <= 7; ++cat) {
        std::vector<const SkinButton*> hot;
        for (const SkinButton& r : b)
            if (r.hitArea() && editorRecordInCategory(r.id, cat))
                hot.push_back(&r);
        for (std::size_t i = 0; i < hot.size(); ++i) {
            const SkinRect& x = hot[i]->rect;
            // Every hot area must lie within the design picture of kKeyEditorDesignWidth by
            // kKeyEditorDesignHeight.
            EXPECT_TRUE(x.left >= 0 && x.top >= 0 && x.right <= kKeyEditorDesignWidth &&
                        x.bottom <= kKeyEditorDesignHeight);
            // Pairs are compared once, j < i. Two rectangles are disjoint when one lies wholly
            // left, right, above or below the other, and because <= is used, touching edges do not
            // count as overlap.
            for (std::size_t j = 0; j < i; ++j) {
                const SkinRect& y = hot[j]->rect;
                EXPECT_TRUE(x.right <= y.left || y.right <= x.left || x.bottom <= y.top ||
                            y.bottom <= x.top)
                    << hot[i]->id << " and " << hot[j]->id;
            }
        }
    }
}

// --- opening ---

TEST_F(KeyEditor, OpensOnTheKeysPresentAssignment) {
    // checkedId 0 skips the checked test, and keyName nullptr skips the caption test.
    struct Case {
        int mode;
        int hwCode;
        int category;
        int singleMode;
        int checkedId;           // a record shown checked, 0 none
        const char16_t* keyName; // label 158, nullptr not checked
    };
    // Modes 0 and 9, and mode 1 with code -1, all fall back to single mode with no key ("-- --").
    // Mode 2 is the combo side of category 1, and modes 5 to 8 open categories 4 to 7 with their
    // code's record checked.
    const Case cases[] = {
        {0, 0, 1, 1, kEditorSingleMode, u"-- --"},
        {1, 0x2B, 1, 1, kEditorSingleModeLabel, u"A"},
        {1, -1, 1, 1, kEditorSingleMode, u"-- --"},
        {2, 0, 1, 0, kEditorComboModeLabel, nullptr},
        {3, 0, 2, 1, 0, nullptr},
        {4, 0, 3, 1, 0, nullptr},
        {5, 113, 4, 1, 407, nullptr},
        {6, 199, 5, 1, 511, nullptr},
        {7, 156, 6, 1, 616, nullptr},
        {8, 77, 7, 1, 703, nullptr},
        {9, 5, 1, 1, kEditorSingleMode, u"-- --"},
    };
    // Every case writes key 40 on layer 1 and opens a new editor, so no state carries over from
    // the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        store->keyMode[40][1] = c.mode;
        store->keyHwCode[40][1] = c.hwCode;
        // Mode 3 gets the macro list and every other mode the combination list, so the
        // list-carrying modes have fitting content.
        store->keyLists[40][1] = makeList(c.mode == 3 ? kMacroA : kCopy, 9);
        auto d = open(40, 1);
        EXPECT_EQ(d->category, c.category);
        EXPECT_EQ(d->singleMode, c.singleMode);
        EXPECT_EQ(checked(*d, kEditorSingleMode), c.singleMode == 1);
        EXPECT_EQ(checked(*d, kEditorComboModeLabel), c.singleMode == 0);
        if (c.checkedId) {
            EXPECT_TRUE(checked(*d, c.checkedId));
        }
        if (c.keyName) {
            EXPECT_EQ(shown(*d, kEditorSingleKeyName), c.keyName);
        }
        // Modes 2 to 4 carry a list, and the working list of the opened category must hold the
        // key's items.
        if (c.mode >= 2 && c.mode <= 4) {
            EXPECT_EQ(d->workingList(c.category).items, store->keyLists[40][1].items);
        }
    }
}

// The key's list equals entry "three" at index 2. The second half gives the key a list that
// matches no entry, and opening adds a "default" entry to the working library only.
TEST_F(KeyEditor, OpeningOnAListSelectsItsLibraryEntryOrAddsDefault) {
    store->macroLibrary = makeLibrary(
        {{u"one", {u"X Down"}}, {u"two", {u"Y Down"}}, {u"three", kMacroA}, {u"four", {u"Z Down"}}},
        9);
    store->keyMode[12][0] = 3;
    store->keyLists[12][0] = makeList(kMacroA, 9);
    {
        auto d = open(12);
        EXPECT_EQ(d->workMacroLibrary.items.size(), 4u);
        // With the view starting at 0, cursor 2 is the row of entry "three"; that entry is loaded
        // and its row record is checked.
        EXPECT_EQ(d->workMacroLibrary.CursorPos, 2);
        EXPECT_EQ(d->loadedEntry(kCategoryMacro), 2);
        EXPECT_EQ(d->workMacro.items, kMacroA);
        EXPECT_TRUE(checked(*d, kEditorFirstMacroRow + 2));
        // The bar stands at the cursor: one line down is the next entry.
        EXPECT_EQ(d->libraryBar->scrollInfo().nPos, 2);
        // One line down from position 2 moves the cursor to entry 3, so the bar and the cursor
        // stay in step.
        d->libraryBarScrolled(kScrollLineDown, 0);
        EXPECT_EQ(d->workMacroLibrary.CursorPos, 3);
    }
    // "Q Down" matches none of the four entries, so opening must append an entry for it.
    store->keyLists[12][0] = makeList({u"Q Down"}, 9);
    auto d = open(12);
    ASSERT_EQ(d->workMacroLibrary.items.size(), 5u);
    EXPECT_EQ(d->workMacroLibrary.items[4], u"default");
    // The appended entry, index 4, is the one loaded and highlighted, and its working list is the
    // key's list.
    EXPECT_EQ(d->loadedEntry(kCategoryMacro), 4);
    EXPECT_EQ(d->workMacro.items, std::vector<std::u16string>{u"Q Down"});
    EXPECT_EQ(shown(*d, kEditorFirstMacroRow + 4), u"default");
    EXPECT_TRUE(checked(*d, kEditorFirstMacroRow + 4));
    EXPECT_EQ(shown(*d, kEditorFirstMacroItem), u"Q Down");
    // The editor works on a copy, so the store's library keeps its four entries until OK writes it
    // back.
    EXPECT_EQ(store->macroLibrary.items.size(), 4u); // until OK
}

// Out-of-range view fields are clamped on opening. With two combo entries, start 7 plus cursor 40
// becomes position 1, the last entry, whose items {"B"} are loaded.
TEST_F(KeyEditor, ViewFieldsFromAProfileAreKeptOnTheList) {
    // A profile may bring a cursor far past the end of a library or of an entry.
    store->comboLibrary = makeLibrary({{u"a", kCopy}, {u"b", {u"B"}}}, 6);
    store->comboLibrary.ViewStartAt = 7;
    store->comboLibrary.CursorPos = 40;
    store->emulationLibrary = makeLibrary({{u"e", {u"W"}}}, 9);
    // A child's cursor of 1000 in a one-item entry comes back as 0 in the working emulation list.
    store->emulationLibrary.children[0].CursorPos = 1000;
    store->macroLibrary.SizeOfView = 9;
    // An empty library with cursor 3 ends with cursor 0 and no loaded entry (-1).
    store->macroLibrary.CursorPos = 3; // empty library
    auto d = open(5);
    EXPECT_EQ(d->workComboLibrary.ViewStartAt + d->workComboLibrary.CursorPos, 1);
    EXPECT_EQ(d->workCombo.items, std::vector<std::u16string>{u"B"});
    EXPECT_EQ(d->workEmulation.CursorPos, 0);
    EXPECT_EQ(d->workMacroLibrary.CursorPos, 0);
    EXPECT_EQ(d->loadedEntry(kCategoryMacro), -1);
    // selectCategory is zero-based, so cat - 1. Each list category is drawn once with the clamped
    // values.
    for (int cat : {1, 2, 3}) {
        d->selectCategory(cat - 1);
        d->renderFrame();
    }
}

// --- categories and controls ---

TEST_F(KeyEditor, EachCategoryShowsItsControlsAndRangesItsBars) {
    // Three combo entries and one three-item macro entry give the bar ranges in the cases below.
    store->comboLibrary = makeLibrary({{u"a", kCopy}, {u"b", kCopy}, {u"c", kCopy}}, 6);
    store->macroLibrary = makeLibrary({{u"m", kMacroA}}, 9);
    auto d = open(5);
    struct Case {
        int category;
        bool cycles, cyclesEnabled, delay, combo, libraryBar, itemBar;
        SkinRect libraryPlace; // left, top, right = left + cell, bottom
        int libraryMax, libraryPage, itemMax, itemPage;
    };
    // The bar's cell size is its width, so the expected geometry is built from it.
    const int cell = d->libraryBar->cellSize();
    // nMax is the count plus the page minus one, so the last entry can scroll to the top row.
    // Combo gives 3 + 5 with a page of 6; macro gives 1 + 8 with a page of 9, and its three items
    // give 3 + 8. Categories 4 and 7 show no edits or bars at all.
    const Case cases[] = {
        {1, false, false, false, true, true, false, {358, 137, 358 + cell, 233}, 3 + 5, 6, 0, 0},
        {2, true, true, true, false, true, true, {181, 115, 181 + cell, 241}, 1 + 8, 9, 3 + 8, 9},
        {3, true, true, false, false, true, true, {181, 115, 181 + cell, 241}, 0 + 8, 9, 0 + 8, 9},
        {4, false, false, false, false, false, false, {}, 0, 0, 0, 0},
        {7, false, false, false, false, false, false, {}, 0, 0, 0, 0},
    };
    // The dialog is shown so that isVisible on its children reflects what the category shows.
    d->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        // Tab records are consecutive from kEditorFirstTab, one per category in order.
        click(*d, kEditorFirstTab + c.category - 1);
        EXPECT_EQ(d->category, c.category);
        EXPECT_EQ(d->cyclesEdit->isVisible(), c.cycles);
        EXPECT_EQ(d->cyclesEdit->isEnabled(), c.cyclesEnabled);
        EXPECT_EQ(d->delayEdit->isVisible(), c.delay);
        // The delay edit stays disabled even in the category where it is visible.
        EXPECT_FALSE(d->delayEdit->isEnabled()); // the macro uses recorded delays
        EXPECT_FALSE(d->inPlaceEdit->isVisible());
        EXPECT_EQ(d->comboBox->isVisible(), c.combo);
        EXPECT_EQ(d->libraryBar->isVisible(), c.libraryBar);
        EXPECT_EQ(d->itemBar->isVisible(), c.itemBar);
        if (c.libraryBar) {
            const QRect g = d->libraryBar->geometry();
            EXPECT_EQ(g, QRect(c.libraryPlace.left, c.libraryPlace.top, cell,
                               c.libraryPlace.bottom - c.libraryPlace.top));
            const SkinScrollInfo info = d->libraryBar->scrollInfo();
            EXPECT_EQ(info.nMax, c.libraryMax);
            EXPECT_EQ(info.nPage, c.libraryPage);
            EXPECT_EQ(info.nPos, 0);
        }
        if (c.itemBar) {
            const SkinScrollInfo info = d->itemBar->scrollInfo();
            EXPECT_EQ(info.nMax, c.itemMax);
            EXPECT_EQ(info.nPage, c.itemPage);
        }
        // Only the category's own records and the common ones take clicks.
        for (const SkinButton& b : d->buttons) {
            // At the centre of each hit area, commandAt must answer with that record's own id
            // exactly when the record belongs to the current category; otherwise another record or
            // none answers.
            if (b.hitArea()) {
                EXPECT_EQ(d->commandAt(centre(b)) == b.id, editorRecordInCategory(b.id, c.category))
                    << b.id;
            }
        }
    }
    d->hide();
}

// Chinese puts the cycles edit at 470 and English at 485, and the delay edit at 470 or 480. At
// scale 1.5, 485 × 1.5 = 727.5 becomes 727, and the 13 px font becomes 19.
TEST_F(KeyEditor, EditsSitWhereTheLanguageWantsThemInTheProgramsColours) {
    for (const char* language : {"zh-CN", "en-US"}) {
        for (float scale : {1.0f, 1.5f}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(scale));
            store->language = language;
            store->scale = scale;
            auto d = open(5);
            const bool zh = store->isChinese();
            // Left, top, width and height are each scaled and truncated on their own, matching how
            // the editor places its edits.
            auto place = [scale](int l, int t, int w, int h) {
                const int left = static_cast<int>(l * scale);
                const int top = static_cast<int>(t * scale);
                return QRect(left, top, static_cast<int>(w * scale), static_cast<int>(h * scale));
            };
            EXPECT_EQ(d->cyclesEdit->geometry(), place(zh ? 470 : 485, 112, 36, 18));
            EXPECT_EQ(d->delayEdit->geometry(), place(zh ? 470 : 480, 176, 36, 18));
            EXPECT_EQ(d->comboBox->geometry(), place(380, 138, 141, 52));
            EXPECT_EQ(d->cyclesEdit->font().pixelSize(), static_cast<int>(13 * scale));
            EXPECT_EQ(d->comboBox->font().pixelSize(), static_cast<int>(11 * scale));
        }
    }
    // Orange text on the dark background in every edit.
    auto d = open(5);
    d->show();
    // Two line edits and the combination box are checked. The box is not a QLineEdit and is filled
    // as a QPlainTextEdit.
    for (QWidget* w : {static_cast<QWidget*>(d->cyclesEdit), static_cast<QWidget*>(d->inPlaceEdit),
                       static_cast<QWidget*>(d->comboBox)}) {
        // Each widget is enabled, shown and sized so grab() paints text even where the current
        // category hides the widget.
        w->setEnabled(true);
        w->show();
        w->resize(80, 24);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(QStringLiteral("8888"));
        else
            static_cast<QPlainTextEdit*>(w)->setPlainText(QStringLiteral("8888"));
        // The grab is converted to RGB32 so the exact comparisons with qRgb hold. Any one pixel of
        // exact orange passes, and the background is sampled mid-width in row 3.
        const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bool orange = false;
        for (int y = 0; y < img.height() && !orange; ++y)
            for (int x = 0; x < img.width() && !orange; ++x)
                orange = img.pixel(x, y) == qRgb(255, 111, 0);
        EXPECT_TRUE(orange) << w->objectName().toStdString();
        EXPECT_EQ(img.pixel(img.width() / 2, 3), qRgb(20, 20, 20)) << w->objectName().toStdString();
    }
    d->hide();
}

// The combo library gets six entries so the click below finds a row at the sixth place.
TEST_F(KeyEditor, AtScale15HotAreasGrowAndLabelsStayInDesignPixels) {
    store->scale = 1.5f;
    store->comboLibrary =
        makeLibrary({{u"1", {}}, {u"2", {}}, {u"3", {}}, {u"4", {}}, {u"5", {}}, {u"6", {}}}, 6);
    auto d = open(50);
    // 580 × 370 design pixels times 1.5 gives 870 × 555.
    EXPECT_EQ(d->windowPixelSize(), QSize(870, 555));
    // This is the design rectangle {365, 320, 449, 353} times 1.5, truncated: 547.5 becomes 547,
    // 673.5 becomes 673, and 529.5 becomes 529.
    EXPECT_EQ(d->record(kEditorOk)->rect, (SkinRect{547, 480, 673, 529}));
    // The caption label keeps its design rectangle unscaled.
    EXPECT_EQ(d->record(kEditorOkLabel)->rect, (SkinRect{365, 328, 449, 353}));
    // Labels take no clicks: the spot of the OK caption's design rectangle is the last
    // Combo List row at this scale, and the click reaches the row.
    d->clickAt(QPoint(400, 340));
    d->clickWaitEnded();
    EXPECT_EQ(d->workComboLibrary.CursorPos, 5);
    // A click on the scaled OK stores and ends the dialog.
    d->clickAt(QPoint(560, 490));
    d->clickWaitEnded();
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// --- choices and OK ---

TEST_F(KeyEditor, CodeChoicesToggleAndOkStoresTheCategoryShown) {
    // Volume Up is checked when the editor opens on it; clicking it unchecks it.
    store->keyMode[50][0] = 5;
    // Mode 5 with code 113 opens the Multimedia category with record 407 checked.
    store->keyHwCode[50][0] = 113;
    {
        auto d = open(50);
        EXPECT_TRUE(checked(*d, 407));
        click(*d, 407);
        // Unchecking leaves multimediaCode at -1, and OK with no choice stores mode 0.
        EXPECT_EQ(d->multimediaCode, -1);
        EXPECT_FALSE(checked(*d, 407));
        click(*d, kEditorOk);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(store->keyMode[50][0], 0);
    }
    struct Case {
        int tab;
        std::vector<int> clicks;
        int mode;
        int hw;
    };
    // Two choices in a row keep the last one (405 then 402 gives 111). Clicking 701 twice takes
    // the choice back, leaving mode 0 and the earlier code 76.
    const Case cases[] = {
        {4, {405, 402}, 5, 111}, // the last of two choices counts
        {5, {511}, 6, 199},      // Left Double Click
        {5, {513}, 6, 157},      // Unit Pixel
        {6, {605}, 7, 151},      //
        {7, {702}, 8, 76},       //
        {7, {701, 701}, 0, 76},  // chosen and taken back: nothing
        {6, {}, 0, 76},          // nothing chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab * 1000 + (c.clicks.empty() ? 0 : c.clicks[0]));
        // Every case starts from single mode with code 76, so an expected 76 means the code was
        // left untouched.
        store->keyMode[50][0] = 1;
        store->keyHwCode[50][0] = 76;
        auto d = open(50);
        click(*d, kEditorFirstTab + c.tab - 1);
        for (int id : c.clicks)
            click(*d, id);
        // After a render, the tab's code category must show exactly one checked record when a mode
        // is stored and none otherwise.
        int count = 0;
        d->renderFrame();
        for (const SkinButton& b : d->buttons)
            count += editorCodeCategoryOf(b.id) == c.tab && b.checked ? 1 : 0;
        EXPECT_EQ(count, c.mode ? 1 : 0); // at most one choice per category
        click(*d, kEditorOk);
        EXPECT_EQ(store->keyMode[50][0], c.mode);
        EXPECT_EQ(store->keyHwCode[50][0], c.hw); // an unused code keeps its old value
    }
}

// The Fn function 616 stores mode 7 with code 156 on both layers, whichever layer the editor was
// opened on.
TEST_F(KeyEditor, TheFnFunctionTakesBothLayers) {
    for (int layer : {0, 1}) {
        // Resetting before each layer keeps the first run's write to both layers from passing the
        // second run's checks.
        store->resetToDefaults();
        auto d = open(30, layer);
        click(*d, kEditorFirstTab + 5);
        click(*d, 616);
        click(*d, kEditorOk);
        for (int l : {0, 1}) {
            EXPECT_EQ(store->keyMode[30][l], 7) << layer << l;
            EXPECT_EQ(store->keyHwCode[30][l], 156) << layer << l;
        }
    }
    // Another function stays on its layer.
    store->resetToDefaults();
    auto d = open(30, 0);
    click(*d, kEditorFirstTab + 5);
    click(*d, 607);
    click(*d, kEditorOk);
    EXPECT_EQ(store->keyMode[30][0], 7);
    // Choosing 607 writes only layer 0, so layer 1 keeps the mode that its default code maps to.
    EXPECT_EQ(store->keyMode[30][1], store->modeForHwCode(store->defaultHwCode(30, 1)));
}

// The key takes what the category shown at OK holds; every library keeps what was done to
// it, whichever category was shown.
TEST_F(KeyEditor, TheCategoryShownAtOkGivesTheKeyAndEveryLibraryIsKept) {
    // The Macro tab loads entry "m" and New adds "extra". The key is then given Multimedia 407,
    // and OK stores the multimedia code while also keeping the macro library's new entry.
    store->macroLibrary = makeLibrary({{u"m", kMacroA}}, 9);
    store->comboLibrary = makeLibrary({{u"c", kCopy}}, 6);
    const ListRecord macros = store->macroLibrary;
    const ListRecord combos = store->comboLibrary;
    auto d = open(50);
    click(*d, kEditorFirstTab + 1); // Macro: its library entry is loaded
    EXPECT_EQ(d->workMacro.items, kMacroA);
    click(*d, kEditorMacroNew);
    typeName(*d, QStringLiteral("extra"));
    click(*d, kEditorFirstTab + 3);
    click(*d, 407);
    click(*d, kEditorOk);
    EXPECT_EQ(store->keyMode[50][0], 5);
    EXPECT_EQ(store->keyHwCode[50][0], 113);
    EXPECT_EQ(store->macroLibrary.items, (std::vector<std::u16string>{u"m", u"extra"}));
    // Entry 0 and the whole combo library, view fields included, are unchanged apart from the
    // added macro entry.
    EXPECT_TRUE(sameList(store->macroLibrary.children[0], macros.children[0]));
    EXPECT_TRUE(sameList(store->comboLibrary, combos));

    // In the Single/Combo category the combination library is taken also for a single key.
    auto e = open(51);
    click(*e, kEditorComboMode);
    click(*e, kEditorComboNew);
    typeName(*e, QStringLiteral("new one"));
    click(*e, kEditorSingleMode);
    click(*e, kEditorOk);
    EXPECT_EQ(store->comboLibrary.items, (std::vector<std::u16string>{u"c", u"new one"}));
    EXPECT_EQ(store->keyMode[51][0], 1); // the key keeps its single key
    EXPECT_EQ(store->keyHwCode[51][0], store->defaultHwCode(51, 0));
}

// The "empty" combo entry has no items, and the emulation entry carries Delay 250 to check that
// the delay travels with the items.
TEST_F(KeyEditor, ListsAreStoredWithTheirModeAndEmptyListsStoreNothing) {
    store->comboLibrary = makeLibrary({{u"copy", kCopy}, {u"empty", {}}}, 6);
    store->emulationLibrary = makeLibrary({{u"w", {u"W"}}}, 9);
    store->emulationLibrary.children[0].Delay = 250;
    struct Case {
        int tab;
        std::vector<int> clicks;
        int mode;
        std::vector<std::u16string> items;
    };
    // Combo mode loads entry 0, giving mode 2 with kCopy. Clicking row 1 loads the empty entry, so
    // mode 0 is stored with nothing. The emulation tab gives mode 4 with {"W"}.
    const Case cases[] = {
        {1, {kEditorComboMode}, 2, kCopy},
        {1, {kEditorComboMode, kEditorFirstComboRow + 1}, 0, {}},
        {3, {}, 4, {u"W"}},
    };
    for (const Case& c : cases) {
        // Key 60 is reset before each case so an earlier case's stored list cannot satisfy a later
        // check.
        store->keyMode[60][0] = 1;
        store->keyLists[60][0].clear();
        auto d = open(60);
        click(*d, kEditorFirstTab + c.tab - 1);
        for (int id : c.clicks)
            click(*d, id);
        click(*d, kEditorOk);
        EXPECT_EQ(store->keyMode[60][0], c.mode) << c.tab;
        if (c.mode) {
            EXPECT_EQ(store->keyLists[60][0].items, c.items);
            // A stored list sets the key's hardware code to 0.
            EXPECT_EQ(store->keyHwCode[60][0], 0);
        }
    }
    // The last case stored the emulation entry, so the key's list takes its Delay of 250.
    EXPECT_EQ(store->keyLists[60][0].Delay, 250);
}

TEST_F(KeyEditor, SingleKeyModeSwitchesBackAndForth) {
    auto d = open(50);
    struct Step {
        int click;
        int singleMode;
    };
    // Each radio toggles, also when it is the one already checked.
    const Step steps[] = {{kEditorSingleMode, 0}, {kEditorSingleMode, 1}, {kEditorComboMode, 0},
                          {kEditorComboMode, 1},  {kEditorComboMode, 0},  {kEditorSingleMode, 1}};
    // After each click, both radios and both of their label records must agree with singleMode.
    for (const Step& s : steps) {
        click(*d, s.click);
        EXPECT_EQ(d->singleMode, s.singleMode);
        EXPECT_EQ(checked(*d, kEditorSingleMode), s.singleMode == 1);
        EXPECT_EQ(checked(*d, kEditorSingleModeLabel), s.singleMode == 1);
        EXPECT_EQ(checked(*d, kEditorComboMode), s.singleMode == 0);
        EXPECT_EQ(checked(*d, kEditorComboModeLabel), s.singleMode == 0);
    }
}

// Clear works the same whether the key held a single key (1), a combination (2) or a multimedia
// code (5).
TEST_F(KeyEditor, ClearThenOkLeavesTheKeyUnassigned) {
    store->comboLibrary = makeLibrary({{u"copy", kCopy}}, 6);
    for (int mode : {1, 2, 5}) {
        store->keyMode[50][0] = mode;
        store->keyHwCode[50][0] = mode == 5 ? 113 : 0x2B;
        store->keyLists[50][0] = makeList(kCopy, 6);
        auto d = open(50);
        click(*d, kEditorClear);
        // Clear goes back to category 1 in single mode with no key, so OK then stores mode 0.
        EXPECT_EQ(d->category, 1);
        EXPECT_EQ(d->singleMode, 1);
        EXPECT_EQ(shown(*d, kEditorSingleKeyName), u"-- --");
        click(*d, kEditorOk);
        EXPECT_EQ(store->keyMode[50][0], 0) << mode;
    }
}

TEST_F(KeyEditor, DefaultPreparesTheFactoryCode) {
    struct Case {
        int d;
        int category;
        const char16_t* keyName; // for the Single/Combo category
        int checkedId;
    };
    // Codes -1 and 0 give single mode with no key. 0x2B, 204 and 0x4B show as named single keys.
    // 113 opens Multimedia, 157 and 130 open Mouse, 150 opens Function and 76 opens Power, each
    // with its record checked.
    const Case cases[] = {
        {76, 7, nullptr, 702},    // Sleep
        {0, 1, u"-- --", 0},      // an Fn-layer key without default
        {-1, 1, u"-- --", 0},     // no key
        {0x2B, 1, u"A", 0},       //
        {204, 1, u"<>|", 0},      //
        {113, 4, nullptr, 407},   //
        {157, 5, nullptr, 513},   //
        {130, 5, nullptr, 506},   //
        {150, 6, nullptr, 612},   //
        {0x4B, 1, u"Wake Up", 0}, // Wake is an ordinary code below 108
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        // Each case starts on a macro key, switches to combo mode and then to the macro tab. The
        // default must reset singleMode and change the category from there.
        store->keyMode[50][0] = 3; // start in another category with a choice made
        store->keyLists[50][0] = makeList(kMacroA, 9);
        auto d = open(50);
        d->selectCategory(0);
        click(*d, kEditorComboMode);
        d->selectCategory(1);
        d->applyDefaultCode(c.d);
        EXPECT_EQ(d->category, c.category);
        if (c.keyName) {
            EXPECT_EQ(d->singleMode, 1);
            EXPECT_EQ(shown(*d, kEditorSingleKeyName), c.keyName);
        }
        if (c.checkedId) {
            EXPECT_TRUE(checked(*d, c.checkedId));
        }
    }
    // 199 and above change nothing.
    auto d = open(50);
    click(*d, kEditorFirstTab + 3);
    click(*d, 404);
    d->applyDefaultCode(199);
    EXPECT_EQ(d->category, 4);
    // After clicking 404, multimediaCode is 108, and applyDefaultCode(199) keeps both it and
    // category 4.
    EXPECT_EQ(d->multimediaCode, 108);
}

TEST_F(KeyEditor, DefaultButtonUsesTheModelsTableAndOkStoresIt) {
    // Key 8 on the Fn layer is Sleep in the general table.
    auto d = open(8, 1);
    // Default reads the model's table for key 8 on layer 1, which gives Sleep, record 702.
    click(*d, kEditorDefault);
    EXPECT_EQ(d->category, 7);
    EXPECT_TRUE(checked(*d, 702));
    click(*d, kEditorOk);
    EXPECT_EQ(store->keyMode[8][1], 8);
    EXPECT_EQ(store->keyHwCode[8][1], 76);
    // On model 3 key 2's Fn layer has no default: single key, none, and OK stores nothing.
    store->deviceType = 3;
    store->keyMode[2][1] = 5;
    auto e = open(2, 1);
    click(*e, kEditorDefault);
    EXPECT_EQ(e->category, 1);
    EXPECT_EQ(shown(*e, kEditorSingleKeyName), u"-- --");
    click(*e, kEditorOk);
    EXPECT_EQ(store->keyMode[2][1], 0);
}

TEST_F(KeyEditor, VirtualKeyboardPicksTheSingleKey) {
    store->keyMode[50][0] = 1;
    store->keyHwCode[50][0] = 0x2B; // A
    auto d = open(50);
    d->show();
    // -2 tells a lambda that never ran apart from any real picked code.
    int preset = -2;
    // click() blocks while the modal picker runs its own event loop. The zero-delay timer fires
    // inside that loop, reads the preset code and picks S (record 44). It then presses OK
    // (buttons[1]).
    QTimer::singleShot(0, [&] {
        auto* picker = dynamic_cast<ZT40DialogVirtual*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        preset = store->pickedCode;
        picker->clickAt(centre(*picker->keyRecord(44))); // S
        picker->singleClickWaitEnded();
        picker->clickAt(centre(picker->buttons[1])); // OK
        picker->singleClickWaitEnded();
    });
    click(*d, kEditorVirtualSingle);
    // The picker was preset with the key's current code, 0x2B (A).
    EXPECT_EQ(preset, 0x2B);
    EXPECT_EQ(shown(*d, kEditorSingleKeyName), u"S");
    click(*d, kEditorOk);
    // OK stores the picked code 44, the S record's code.
    EXPECT_EQ(store->keyHwCode[50][0], 44);
    // In combination mode the button does nothing.
    auto e = open(50);
    click(*e, kEditorComboMode);
    click(*e, kEditorVirtualSingle); // would wait for the picker
    // No picker is open, so the click in combination mode returned without a modal loop.
    EXPECT_EQ(dynamic_cast<ZT40DialogVirtual*>(QApplication::activeModalWidget()), nullptr);
    d->hide();
}

// --- leaving ---

TEST_F(KeyEditor, EveryWayOfCancellingLeavesTheStoreAsItWas) {
    // The key holds a combination, and the libraries are copied so the checks can compare every
    // field afterwards.
    store->comboLibrary = makeLibrary({{u"copy", kCopy}}, 6);
    store->macroLibrary = makeLibrary({{u"m", kMacroA}}, 9);
    store->keyMode[50][0] = 2;
    store->keyLists[50][0] = makeList(kCopy, 6);
    const ListRecord combos = store->comboLibrary;
    const ListRecord macros = store->macroLibrary;
    // The four ways are the Cancel record, the close record, the Escape key and QDialog::close().
    const std::function<void(CZT40DialogKeyMapSettings&)> ways[] = {
        [](CZT40DialogKeyMapSettings& d) { click(d, kEditorCancel); },
        [](CZT40DialogKeyMapSettings& d) { click(d, kEditorClose); },
        [](CZT40DialogKeyMapSettings& d) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&d, &esc);
        },
        [](CZT40DialogKeyMapSettings& d) { d.close(); },
    };
    int way = 0;
    // Each way follows the same edits: it adds and renames a combo entry, removes the macro entry
    // and picks multimedia code 407. After cancelling, none of these may reach the store.
    for (const auto& cancel : ways) {
        SCOPED_TRACE(way++);
        auto d = open(50);
        d->show();
        click(*d, kEditorComboNew);
        typeName(*d, QStringLiteral("added"));
        // The first click on row 0 selects and loads it; the second, on the cursor row, opens the
        // rename.
        click(*d, kEditorFirstComboRow);
        click(*d, kEditorFirstComboRow); // the cursor row: rename in place
        typeName(*d, QStringLiteral("renamed"));
        click(*d, kEditorFirstTab + 1);
        click(*d, kEditorMacroRemove);
        click(*d, kEditorFirstTab + 3);
        click(*d, 407);
        cancel(*d);
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_FALSE(d->isVisible());
        // sameList compares view fields and children too, so even a moved cursor would fail here.
        EXPECT_TRUE(sameList(store->comboLibrary, combos));
        EXPECT_TRUE(sameList(store->macroLibrary, macros));
        EXPECT_EQ(store->keyMode[50][0], 2);
        EXPECT_EQ(store->keyLists[50][0].items, kCopy);
    }
}

// --- clicks ---

TEST_F(KeyEditor, ADoubleClickActsOnce) {
    auto d = open(50);
    d->show();
    // The record's centre is in device pixels. Dividing by the device pixel ratio gives the
    // logical point the mouse events need.
    const QPoint p = centre(*d->record(kEditorSingleMode));
    const qreal ratio = d->devicePixelRatioF();
    const QPoint logical(static_cast<int>(p.x() / ratio), static_cast<int>(p.y() / ratio));
    sendMouse(d.get(), QEvent::MouseButtonPress, logical);
    sendMouse(d.get(), QEvent::MouseButtonRelease, logical);
    // A release starts the click guard; the action waits for the guard to pass.
    EXPECT_TRUE(d->clickPending());
    EXPECT_EQ(d->singleMode, 1); // nothing happens before the guard has passed
    sendMouse(d.get(), QEvent::MouseButtonDblClick, logical);
    // The double click drops the first pending click, and the following release starts a new one.
    EXPECT_FALSE(d->clickPending()); // the first release is dropped
    sendMouse(d.get(), QEvent::MouseButtonRelease, logical);
    // waitFor lets the guard's real timer run out, so the single remaining click toggles
    // singleMode from 1 to 0.
    ASSERT_TRUE(waitFor([&] { return !d->clickPending(); }));
    EXPECT_EQ(d->singleMode, 0); // toggled once
    // A single click acts when the guard's real timer has run out.
    sendMouse(d.get(), QEvent::MouseButtonPress, logical);
    sendMouse(d.get(), QEvent::MouseButtonRelease, logical);
    ASSERT_TRUE(waitFor([&] { return !d->clickPending(); }));
    EXPECT_EQ(d->singleMode, 1);
    d->hide();
}

TEST_F(KeyEditor, AClickFirstEndsWhatRunsAndOnlyOkAndCancelGoOn) {
    store->comboLibrary = makeLibrary({{u"copy", kCopy}}, 6);
    struct Case {
        int* flag;
        int clicked;
        bool acts;  // the click then does its own thing
        bool stops; // the capture ends
    };
    auto d = open(50);
    d->show();
    // Each case sets a capture flag directly. A tab click ends any capture and is consumed,
    // leaving category 1, while the virtual-key buttons leave their capture flag set.
    const Case cases[] = {
        {&d->recorder().state.recordingSingle, kEditorFirstTab + 3, false, true},
        {&d->recorder().state.recordingSingle, kEditorVirtualSingle, true, false},
        {&d->recorder().state.recordingCombo, kEditorVirtualCombo, true, false},
        {&d->recorder().state.recordingCombo, kEditorFirstTab + 3, false, true},
        {&d->recorder().state.recordingMacro, kEditorFirstTab + 3, false, true},
        {&d->recorder().state.recordingEmulation, kEditorFirstTab + 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        // Each case begins in category 1, so a category of 4 would mean the tab click went
        // through.
        d->selectCategory(0);
        *c.flag = 1;
        click(*d, c.clicked);
        EXPECT_EQ(*c.flag == 0, c.stops);
        EXPECT_EQ(d->category == 4, c.acts && c.clicked == kEditorFirstTab + 3);
        *c.flag = 0;
    }
    // OK during a single-key capture stops it and stores; during a macro recording it only
    // stops the recording, and a second OK stores.
    d->recorder().state.recordingMacro = 1;
    // During a macro recording, OK only clears the recording flag and the dialog stays open.
    click(*d, kEditorOk);
    EXPECT_EQ(d->recorder().state.recordingMacro, 0);
    EXPECT_TRUE(d->isVisible());
    d->recorder().state.recordingSingle = 1;
    // During a single-key capture, OK clears it and accepts at once.
    click(*d, kEditorOk);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(KeyEditor, TooltipsNameIconsInTheCurrentLanguage) {
    // The move goes to the record's centre converted to logical pixels, as for clicks.
    auto hover = [](CZT40DialogKeyMapSettings& d, int id) {
        const QPoint p = centre(*d.record(id));
        const qreal ratio = d.devicePixelRatioF();
        sendMouse(&d, QEvent::MouseMove,
                  QPoint(static_cast<int>(p.x() / ratio), static_cast<int>(p.y() / ratio)));
    };
    struct Case {
        const char* language;
        int tab;
        int id;
        const char* tip; // nullptr: none
    };
    // Icons show their name in the current language. Mouse record 506, the OK record and the tab
    // have no tip.
    const Case cases[] = {
        {"en-US", 4, 407, "Volume Up"},
        {"zh-CN", 4, 407, "音量加大"},
        {"en-US", 6, 616, "FN key,Key's 2 layer must be set to FN"},
        {"zh-CN", 7, 702, "睡眠"},
        {"en-US", 7, 703, "Power"},
        {"en-US", 5, 506, nullptr},
        {"en-US", 4, kEditorOk, nullptr},
        {"en-US", 4, kEditorFirstTab, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        store->language = c.language;
        auto d = open(50);
        d->show();
        click(*d, kEditorFirstTab + c.tab - 1);
        hover(*d, c.id);
        // A tip is pending only over a record that has one; toolTipDelayEnded stands in for the
        // hover delay.
        EXPECT_EQ(d->toolTipPending(), c.tip != nullptr);
        d->toolTipDelayEnded();
        EXPECT_EQ(d->toolTipShown(), c.tip ? QString::fromUtf8(c.tip) : QString());
        if (c.tip) {
            d->selectCategory(0); // another category takes it away
            EXPECT_EQ(d->toolTipShown(), QString());
        }
        d->hide();
    }
}

TEST_F(KeyEditor, EnterCommitsTheRenameAndNeverClosesTheWindow) {
    store->macroLibrary = makeLibrary({{u"m", kMacroA}}, 9);
    auto d = open(50);
    d->show();
    click(*d, kEditorFirstTab + 1);
    // A click on the cursor row opens the in-place editor over that row, at 37, 114 with size 141
    // × 13, holding the current name.
    click(*d, kEditorFirstMacroRow); // the cursor row
    ASSERT_TRUE(d->editingInPlace);
    EXPECT_EQ(d->inPlaceEdit->text(), QStringLiteral("m"));
    EXPECT_EQ(d->inPlaceEdit->geometry(), QRect(37, 114, 141, 13));
    d->inPlaceEdit->setText(QStringLiteral("renamed"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent returning true shows the edit consumed Enter. The name is committed to the working
    // library and the editor hides.
    EXPECT_TRUE(QCoreApplication::sendEvent(d->inPlaceEdit, &enter));
    EXPECT_FALSE(d->editingInPlace);
    EXPECT_FALSE(d->inPlaceEdit->isVisible());
    EXPECT_EQ(d->workMacroLibrary.items[0], u"renamed");
    // Enter in the cycles edit is swallowed as well.
    d->cyclesEdit->setFocus();
    // Keypad Enter in the cycles edit neither accepts nor rejects: the result stays 0 and the
    // dialog stays open.
    QKeyEvent enter2(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::sendEvent(d->cyclesEdit, &enter2);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->result(), 0);
    // A rename to nothing is an empty name; two entries may carry the same name.
    click(*d, kEditorMacroNew);
    typeName(*d, QString());
    click(*d, kEditorMacroNew);
    typeName(*d, QStringLiteral("renamed"));
    // An empty name is committed as u"", and a second "renamed" sits beside the first with no
    // check for duplicate names.
    EXPECT_EQ(d->workMacroLibrary.items,
              (std::vector<std::u16string>{u"renamed", u"", u"renamed"}));
    d->hide();
}

// --- library panels ---

TEST_F(KeyEditor, NewProposesTheFirstFreeName) {
    struct Case {
        const char* language;
        int tab;
        int newId;
        const char16_t* first;
    };
    // The first proposal is the category's name with number 1, in each language.
    const Case cases[] = {
        {"en-US", 1, kEditorComboNew, u"New Combo 1"}, {"zh-CN", 1, kEditorComboNew, u"组合键1"},
        {"en-US", 2, kEditorMacroNew, u"New Macro 1"}, {"zh-CN", 2, kEditorMacroNew, u"宏定义1"},
        {"en-US", 3, kEditorEmuNew, u"New Emu 1"},     {"zh-CN", 3, kEditorEmuNew, u"模拟击键1"},
    };
    for (const Case& c : cases) {
        store->language = c.language;
        auto d = open(50);
        click(*d, kEditorFirstTab + c.tab - 1);
        // In single mode New does nothing, so the combo tab needs combo mode first.
        if (c.tab == 1)
            click(*d, kEditorComboMode);
        click(*d, c.newId);
        EXPECT_EQ(d->inPlaceEdit->text().toStdU16String(), c.first);
        // Until the editor is committed the entry has no name.
        EXPECT_EQ(d->workingLibrary(c.tab).items, std::vector<std::u16string>{u""});
    }
    // Renamed to "New Combo 3", the next proposals are 1, 2 and then 4.
    store->language = "en-US";
    auto d = open(50);
    click(*d, kEditorComboMode);
    click(*d, kEditorComboNew);
    typeName(*d, QStringLiteral("New Combo 3"));
    // With "New Combo 3" taken, the proposal is the lowest free number: 1, then 2, then 4. Each is
    // committed as proposed.
    for (const char* expected : {"New Combo 1", "New Combo 2", "New Combo 4"}) {
        click(*d, kEditorComboNew);
        EXPECT_EQ(d->inPlaceEdit->text(), QString::fromLatin1(expected));
        typeName(*d, d->inPlaceEdit->text());
    }
    // In single-key mode New and Delete do nothing.
    click(*d, kEditorSingleMode);
    click(*d, kEditorComboNew);
    click(*d, kEditorComboRemove);
    // New and Remove in single mode leave the four entries and open no editor.
    EXPECT_EQ(d->workComboLibrary.items.size(), 4u);
    EXPECT_FALSE(d->editingInPlace);
}

TEST_F(KeyEditor, TheSeventhCombinationScrollsTheList) {
    auto d = open(50);
    click(*d, kEditorComboMode);
    for (int i = 1; i <= 7; ++i) {
        click(*d, kEditorComboNew);
        // The editor lies over the new entry's row.
        EXPECT_EQ(d->inPlaceEdit->geometry(), QRect(214, 136 + 16 * std::min(i - 1, 5), 141, 15));
        typeName(*d, QStringLiteral("c%1").arg(i));
    }
    // Seven entries in a view of six: the view starts at 1 and the cursor is on row 5, so the
    // loaded entry is 1 + 5 = 6.
    EXPECT_EQ(d->workComboLibrary.ViewStartAt, 1);
    EXPECT_EQ(d->workComboLibrary.CursorPos, 5);
    EXPECT_EQ(d->loadedEntry(kCategorySingleCombo), 6);
    // nMax is 7 + (6 − 1), and the bar's position follows the new entry.
    EXPECT_EQ(d->libraryBar->scrollInfo().nMax, 7 + 5);
    EXPECT_EQ(d->libraryBar->scrollInfo().nPos, 6); // at the new entry
    EXPECT_EQ(shown(*d, kEditorFirstComboRow), u"c2");
    EXPECT_EQ(shown(*d, kEditorLastComboRow), u"c7");
    EXPECT_TRUE(checked(*d, kEditorLastComboRow));
}

TEST_F(KeyEditor, RemoveMovesToTheEntryThatTakesThePlace) {
    store->emulationLibrary = makeLibrary({{u"a", {u"A"}}, {u"b", {u"B"}}, {u"c", {u"C"}}}, 9);
    // selectIndex(2) makes "c" the entry loaded when the emulation tab opens.
    store->emulationLibrary.selectIndex(2);
    auto d = open(50);
    click(*d, kEditorFirstTab + 2);
    EXPECT_EQ(d->workEmulation.items, std::vector<std::u16string>{u"C"});
    // Removing the last entry moves to the one before it: "b" at cursor 1 is loaded.
    click(*d, kEditorEmuRemove); // the last entry, under the cursor
    EXPECT_EQ(d->workEmulationLibrary.items, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(d->workEmulationLibrary.CursorPos, 1);
    EXPECT_EQ(d->workEmulation.items, std::vector<std::u16string>{u"B"});
    // Two entries give nMax 2 + 8 for a page of 9.
    EXPECT_EQ(d->libraryBar->scrollInfo().nMax, 2 + 8);
    // Removing entry 0 moves "b" into its place, and "b" is loaded.
    click(*d, kEditorFirstEmuRow); // load "a" and take it away: "b" follows
    click(*d, kEditorEmuRemove);
    EXPECT_EQ(d->workEmulation.items, std::vector<std::u16string>{u"B"});
    click(*d, kEditorEmuRemove);
    EXPECT_TRUE(d->workEmulationLibrary.items.empty());
    EXPECT_TRUE(d->workEmulation.items.empty());
    EXPECT_EQ(d->loadedEntry(kCategoryEmulate), -1);
    // An empty library still shows its cursor row checked, and only that one.
    EXPECT_TRUE(checked(*d, kEditorFirstEmuRow));
    for (int r = 1; r < 9; ++r)
        EXPECT_FALSE(checked(*d, kEditorFirstEmuRow + r)) << r;
    // Nothing more to remove, no row to click, nothing to write back into.
    click(*d, kEditorEmuRemove);
    click(*d, kEditorFirstEmuRow + 3);
    // With no linked entry, writeBack adds nothing; the library stays empty and no editor opens.
    d->workEmulation.setOrAppend(20000, u"X");
    d->writeBack(kCategoryEmulate);
    EXPECT_TRUE(d->workEmulationLibrary.items.empty());
    EXPECT_FALSE(d->editingInPlace);
    d->renderFrame();
}

TEST_F(KeyEditor, ScrollingLoadsTheHighlightedEntryAndWriteBacksReachIt) {
    LibraryEntries entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back({u"m" + QString::number(i).toStdU16String(),
                           {QStringLiteral("K%1 Down").arg(i).toStdU16String()}});
    store->macroLibrary = makeLibrary(entries, 9);
    auto d = open(50);
    click(*d, kEditorFirstTab + 1);
    ASSERT_EQ(d->loadedEntry(kCategoryMacro), 0);

    // Scrolling moves the cursor, and the entry under it is the one shown and edited.
    for (int i = 0; i < 4; ++i)
        d->libraryBarScrolled(kScrollLineDown, 0);
    // Four line-downs from 0 put the cursor on entry 4 and load it.
    EXPECT_EQ(d->workMacroLibrary.CursorPos, 4);
    EXPECT_EQ(d->libraryBar->scrollInfo().nPos, 4);
    EXPECT_EQ(d->loadedEntry(kCategoryMacro), 4);
    EXPECT_EQ(d->workMacro.items, std::vector<std::u16string>{u"K4 Down"});
    // A page down from 4 would reach 13 and is held at 11, the last entry. The view starts at 11
    // with the cursor on its row 0.
    d->libraryBarScrolled(kScrollPageDown, 0); // to 11, past the view
    EXPECT_EQ(d->workMacroLibrary.ViewStartAt, 11);
    EXPECT_EQ(d->workMacroLibrary.CursorPos, 0);
    EXPECT_EQ(d->loadedEntry(kCategoryMacro), 11);
    d->libraryBarScrolled(kScrollPageDown, 0); // limited to the last entry
    EXPECT_EQ(d->loadedEntry(kCategoryMacro), 11);
    EXPECT_EQ(d->workMacro.items, std::vector<std::u16string>{u"K11 Down"});
    // Thumb track to 3 starts the view at 3 and loads entry 3.
    d->libraryBarScrolled(kScrollThumbTrack, 3);
    EXPECT_EQ(d->workMacroLibrary.ViewStartAt, 3);
    EXPECT_EQ(d->loadedEntry(kCategoryMacro), 3);

    // A change of the working list goes to the highlighted entry.
    d->workMacro.setOrAppend(20000, u"<5 ms>");
    d->writeBack(kCategoryMacro);
    EXPECT_EQ(d->workMacroLibrary.children[3].items.size(), 2u);
    EXPECT_EQ(d->workMacroLibrary.children[0].items.size(), 1u);

    // A row click writes back first, then loads the row; the new link holds.
    d->workMacro.setOrAppend(20000, u"<6 ms>");
    // Row 2 of a view starting at 3 is entry 5. The pending change is written back to entry 3
    // first, giving three items, and then entry 5 is loaded.
    click(*d, kEditorFirstMacroRow + 2); // entry 5
    EXPECT_EQ(d->workMacroLibrary.children[3].items.size(), 3u);
    EXPECT_EQ(d->loadedEntry(kCategoryMacro), 5);
    EXPECT_EQ(d->workMacro.items, std::vector<std::u16string>{u"K5 Down"});

    // New and Remove elsewhere keep write-backs on the entry they belong to.
    click(*d, kEditorMacroNew);
    typeName(*d, QStringLiteral("fresh"));
    // New appends entry 12 and links the working list to it, so the next writeBack lands there.
    EXPECT_EQ(d->loadedEntry(kCategoryMacro), 12);
    d->workMacro.setOrAppend(20000, u"N Down");
    d->writeBack(kCategoryMacro);
    EXPECT_EQ(d->workMacroLibrary.children[12].items, std::vector<std::u16string>{u"N Down"});
    // With the view at 1 and the cursor on entry 1, Remove deletes "m1". "m2" moves to index 1 and
    // is loaded, and later write-backs go to index 1.
    d->libraryBarScrolled(kScrollThumbPosition, 1);
    click(*d, kEditorMacroRemove); // removes entry 1, loads the entry now under the cursor
    EXPECT_EQ(d->workMacroLibrary.items[1], u"m2");
    EXPECT_EQ(d->workMacro.items, std::vector<std::u16string>{u"K2 Down"});
    d->workMacro.setOrAppend(20000, u"<7 ms>");
    d->writeBack(kCategoryMacro);
    EXPECT_EQ(d->workMacroLibrary.children[1].items.back(), u"<7 ms>");

    // A rename follows the entry it was opened for, even when the list scrolls meanwhile.
    click(*d, kEditorFirstMacroRow + d->workMacroLibrary.CursorPos);
    ASSERT_TRUE(d->editingInPlace);
    d->inPlaceEdit->setText(QStringLiteral("second"));
    d->libraryBarScrolled(kScrollThumbPosition, 9);
    EXPECT_FALSE(d->editingInPlace);
    EXPECT_EQ(d->workMacroLibrary.items[1], u"second");
    EXPECT_EQ(d->workMacroLibrary.items[9], u"m10");

    // A row without an entry does nothing.
    d->libraryBarScrolled(kScrollThumbPosition, 11);
    const ListRecord before = d->workMacroLibrary;
    click(*d, kEditorLastMacroRow);
    EXPECT_TRUE(sameList(d->workMacroLibrary, before));

    // OK hands the library over with its view.
    click(*d, kEditorOk);
    EXPECT_TRUE(sameList(store->macroLibrary, d->workMacroLibrary));
    EXPECT_EQ(store->keyMode[50][0], 3);
    EXPECT_EQ(store->keyLists[50][0].items, d->workMacro.items);
}

// --- pictures ---

TEST(KeyEditorPictures, EveryCategoryOfEveryModelGroupIsDrawn) {
    // Each model group's pack gives 21 pictures at the design size, each with the colour key in
    // its top-left pixel.
    for (int model : {0, 2, 3, 4}) {
        AppResources res;
        res.loadPictures(model, AppResources::defaultPackDir());
        const std::vector<int> ids = keyEditorImageIds(model);
        ASSERT_EQ(ids.size(), 21u);
        for (int id : ids) {
            const QImage& img = res.image(id);
            EXPECT_EQ(img.size(), QSize(kKeyEditorDesignWidth, kKeyEditorDesignHeight))
                << model << " " << id;
            EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0)) << id; // the colour key
        }
    }
    // Only the Function background differs between the model groups: where a group lacks
    // a function (Bluetooth on the models without ".BLe").
    const QImage general = paintKeyEditor(kCategoryFunction, 1, SkinLook::Normal);
    // Model groups 1 and 4 differ in the Function picture at the Bluetooth cell but match at the
    // cell at 301, 112. Multimedia is the same for groups 1 and 3.
    const QImage wired = paintKeyEditor(kCategoryFunction, 4, SkinLook::Normal);
    const SkinRect bt{36, 112, 72, 148}; // Bluetooth device 3
    EXPECT_NE(general.copy(bt.left, bt.top, 36, 36), wired.copy(bt.left, bt.top, 36, 36));
    const SkinRect game{301, 112, 337, 148};
    EXPECT_EQ(general.copy(game.left, game.top, 36, 36), wired.copy(game.left, game.top, 36, 36));
    EXPECT_EQ(paintKeyEditor(kCategoryMultimedia, 1, SkinLook::Normal),
              paintKeyEditor(kCategoryMultimedia, 3, SkinLook::Normal));
}

TEST(KeyEditorPictures, EveryCodeHasASymbolOfItsOwn) {
    std::vector<std::pair<int, QImage>> symbols;
    // Every code is drawn white on black into a 26 × 26 square inside a 36 × 36 image.
    // paintCodeSymbol returns false when a code has no symbol.
    for (int cat : {kCategoryMultimedia, kCategoryFunction, kCategoryPower}) {
        const EditorCodeTable t = editorCodes(cat);
        for (std::size_t i = 0; i < t.count; ++i) {
            QImage img(36, 36, QImage::Format_RGB32);
            img.fill(Qt::black);
            QPainter p(&img);
            ASSERT_TRUE(paintCodeSymbol(p, QRectF(5, 5, 26, 26), t.codes[i].hwCode, Qt::white))
                << t.codes[i].hwCode;
            p.end();
            symbols.emplace_back(t.codes[i].hwCode, img);
        }
    }
    // 18 multimedia, 34 function and 3 power codes give 55 symbols.
    ASSERT_EQ(symbols.size(), 55u);
    // Any two differ clearly, not by a stray pixel.
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            int differing = 0;
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 36; ++x)
                    differing += qAbs(qGray(symbols[i].second.pixel(x, y)) -
                                      qGray(symbols[j].second.pixel(x, y))) > 96
                                     ? 1
                                     : 0;
            EXPECT_GE(differing, 12) << symbols[i].first << " and " << symbols[j].first;
        }
    }
}

TEST_F(KeyEditor, NamesFromAProfileShowTheirControlCharactersVisibly) {
    // A name whose escape sequence would act on a terminal is drawn as the replacement
    // character shows it; the name itself stays as it was.
    auto frameWithName = [&](const std::u16string& name) {
        // Each call replaces the macro library with a single entry of the given name and opens a
        // new editor on key 12.
        store->macroLibrary = makeLibrary({{name, {u"X Down"}}}, 9);
        auto d = open(12);
        d->selectCategory(kCategoryMacro - 1);
        return d->renderFrame();
    };
    const QImage raw = frameWithName(u"A\x1b[2JB");
    EXPECT_EQ(store->macroLibrary.items[0], u"A\x1b[2JB");
    // The control character is drawn as U+FFFD, so the frame equals one rendered with the
    // replacement character. It also differs from a frame with the character dropped, while the
    // stored name keeps it.
    EXPECT_EQ(raw, frameWithName(u"A\uFFFD[2JB"));
    EXPECT_NE(raw, frameWithName(u"A[2JB"));
}
