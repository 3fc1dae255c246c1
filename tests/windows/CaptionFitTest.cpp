// Every caption of every window fits its rectangle in both languages, measured with the
// font that draws it; the key legends in the pictures fit their keys at a readable size;
// the statistics box holds its usual text without a scroll bar.

#include "WindowTestSupport.h"

#include "SkinPainter.h"
#include "app/windows/backlight/BacklightRecords.h"
#include "app/windows/firmware/FirmwareRecords.h"
#include "app/windows/keyeditor/KeyEditorRecords.h"
#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/MainRecords.h"
#include "app/windows/progress/ProgressRecords.h"
#include "app/windows/virtualkeyboard/VirtualRecords.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <functional>

namespace {

// A window's record table and the models whose layouts differ. A new window joins the
// checks below with one line here.
struct RecordTable {
    // Names the window in failure messages so that a caption that does not fit can be traced to
    // its table.
    const char* window;
    // Sizes the vector that fill writes into, so it must match the number of records the fill
    // function sets.
    std::size_t count;
    // Writes the window's records into the array. Only the main table passes the model on; the
    // other lambdas drop the second argument.
    std::function<void(SkinButton*, int deviceType)> fill;
    // The test fills and checks a fresh set of records once for each model listed; windows whose
    // layout does not vary list only model 1.
    std::vector<int> models;
};

// The table is a function-local static, built on the first call, and the reference returned stays
// valid for the whole run.
const std::vector<RecordTable>& recordTables() {
    static const std::vector<RecordTable> tables = {
        {"main", kMainRecordCount, fillMainRecords, {1, 2, 3, 4}},
        {"progress", kProgressRecordCount, [](SkinButton* b, int) { fillProgressRecords(b); }, {1}},
        {"virtual keyboard",
         kVirtualRecordCount,
         [](SkinButton* b, int) { fillVirtualRecords(b); },
         {1}},
        {"key editor",
         kKeyEditorRecordCount,
         [](SkinButton* b, int) { fillKeyEditorRecords(b); },
         {1}},
        {"backlight",
         kBacklightRecordCount,
         [](SkinButton* b, int) { fillBacklightRecords(b); },
         {1}},
        {"multi-key",
         kMultiColourRecordCount,
         [](SkinButton* b, int) { fillMultiColourRecords(b); },
         {1}},
        {"firmware", kFirmwareRecordCount, [](SkinButton* b, int) { fillFirmwareRecords(b); }, {1}},
    };
    return tables;
}

} // namespace

TEST_F(WindowFixture, EveryLabelFitsItsRectangleInBothLanguages) {
    for (const RecordTable& table : recordTables()) {
        for (int model : table.models) {
            // A fresh vector for each model, so no record from the previous model's fill is
            // checked again.
            std::vector<SkinButton> records(table.count);
            table.fill(records.data(), model);
            for (const SkinButton& b : records) {
                // Also the captions that show only at times ("Stop Rec").
                if (!b.used() || !b.isLabel)
                    continue;
                // The font the window draws the label with.
                const QFontMetrics fm(AppResources::current().font(b.fontSize));
                for (const char* language : {"zh-CN", "en-US"}) {
                    const QString text = QString::fromStdU16String(b.text(language));
                    // Each line of a multi-line caption must fit the width on its own. Together
                    // they must fit the height: two lines at a font height of 15 need a rectangle
                    // at least 30 high.
                    const QStringList lines = text.split(QLatin1Char('\n'));
                    for (const QString& line : lines)
                        EXPECT_LE(fm.horizontalAdvance(line), b.rect.width())
                            << table.window << " model " << model << " label " << b.id << " "
                            << line.toStdString();
                    // Lines are taken as stacked at fm.height() each, with no extra spacing
                    // between them.
                    EXPECT_LE(fm.height() * lines.size(), b.rect.height())
                        << table.window << " label " << b.id << " " << text.toStdString();
                }
            }
        }
    }
}

TEST(KeyLegends, FitTheirKeysInOneReadableSizeAndWeight) {
    for (int model : {1, 2, 3, 4}) {
        std::vector<SkinButton> records(kMainRecordCount);
        fillMainRecords(records.data(), model);
        for (const SkinButton& b : records) {
            // Only records with a hit area and a key code of 1 or more are checked; codes from
            // kFirstMediaKey to kLastMediaKey, both ends included, are skipped.
            if (!b.hitArea() || b.key < 1 || (b.key >= kFirstMediaKey && b.key <= kLastMediaKey))
                continue;
            const QString name = QString::fromStdU16String(b.text("en-US"));
            // The QRect is built from the corner plus width and height, not from right and bottom.
            const QRect area(b.rect.left, b.rect.top, b.rect.width(), b.rect.height());
            // The legend is laid out in the key's face, rounded to whole pixels, not in the whole
            // record rectangle.
            const LegendLayout l = layoutLegend(keyFace(area).toRect(), name);
            EXPECT_TRUE(l.fits) << name.toStdString();
            EXPECT_GE(l.font.pixelSize(), 11) << name.toStdString(); // readable at scale 1.0
            EXPECT_EQ(l.font.weight(), QFont::Normal) << name.toStdString();
            const QFontMetrics fm(l.font);
            // Measured again with the font layoutLegend chose, against the area it returned, so a
            // wrong fits flag cannot hide an overflow.
            for (const QString& line : l.lines)
                EXPECT_LE(fm.horizontalAdvance(line), l.area.width()) << name.toStdString();
            EXPECT_LE(fm.height() * l.lines.size(), l.area.height()) << name.toStdString();
        }
    }
}

TEST_F(WindowFixture, StatisticsOfAHoveredKeyNeedNoScrollBar) {
    // Two models times two screen heights; each round builds its keyboard and window anew.
    for (int model : {1, 3}) {
        for (int screenHeight : {1000, 1080}) {
            setUpKeyboard(model);
            fakeDesktop->screenHeight = screenHeight;
            // Gives key 70 the count 12345, which the statistics text must then show.
            sim->pressKey(70, 12345);
            CZT40Dlg dlg(*store);
            ASSERT_TRUE(dlg.setUp());
            // Counters are read after setUp and before show, so the first refresh already has
            // them.
            store->readCountersFromKeyboard();
            dlg.show();
            for (const char* language : {"zh-CN", "en-US"}) {
                store->language = language;
                // Looks up key 70's record at index 99 plus 70, the same key the simulator
                // pressed.
                const SkinButton& space = *dlg.record(99 + 70);
                // Hovers at the key's horizontal centre, 5 pixels below its top edge.
                dlg.hitTest(QPoint((space.rect.left + space.rect.right) / 2, space.rect.top + 5));
                dlg.refreshStatistics();
                // Lets the box lay out its new text, so the scroll bar range is current before it
                // is read.
                QCoreApplication::processEvents();
                EXPECT_NE(dlg.statisticsShown().find(u"12345"), std::u16string::npos);
                // A maximum of 0 means the whole text is visible without scrolling.
                EXPECT_EQ(dlg.statisticsBox()->verticalScrollBar()->maximum(), 0)
                    << "model " << model << " scale " << store->scale << " " << language;
            }
            // Hidden before the next round calls setUpKeyboard again.
            dlg.hide();
        }
    }
}
