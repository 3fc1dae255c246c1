// The backlight settings window and the multi-key colour window: their records, the
// colour chooser's answers, the frames they draw, and reading and writing the colours
// through the progress window, with every dialog answered from a script.

#include "WindowTestSupport.h"

#include "app/program/CZT40App.h"
#include "app/windows/backlight/BacklightRecords.h"
#include "app/windows/backlight/CZT40DialogBkLightMultiSelect.h"
#include "app/windows/backlight/CZT40DialogBkLightSettings.h"
#include "app/windows/firmware/CZT40DialogFirmwareUpdate.h"
#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/MainRecords.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Tests zero this after the first show, so the count then holds only the paints that come
    // after.
    int paints = 0;

protected:
    // Returns false so each paint still reaches the widget; the filter only counts and never stops
    // drawing.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Writes red, green and blue into the first three ints of a colour entry, so the entry must hold
// at least three.
void setEntry(int* entry, int r, int g, int b) {
    entry[0] = r;
    entry[1] = g;
    entry[2] = b;
}

// Reads the same three ints back as a QColor so entries compare with EXPECT_EQ and print readably
// on failure.
QColor entry(const int* e) {
    return QColor(e[0], e[1], e[2]);
}

// Fixture for the backlight windows. It builds on WindowFixture's store, scripted dialogs and
// simulated keyboard.
class Backlight : public WindowFixture {
protected:
    // Scale 1.0 makes record rects and frame pixels the same design coordinates, and en-US fixes
    // the texts compared below; if the device cannot be created, the fatal assertion skips the
    // test body.
    void SetUp() override {
        WindowFixture::SetUp();
        store->scale = 1.0f;
        store->language = "en-US";
        ASSERT_TRUE(store->device.__createDev());
    }

    // The window gets no parent and is owned by the returned pointer; setUp runs before any test
    // touches its records.
    std::unique_ptr<CZT40DialogBkLightSettings> makeWindow() {
        auto w = std::make_unique<CZT40DialogBkLightSettings>(*store, nullptr);
        w->setUp();
        return w;
    }

    // The assertion returns only from this helper, so a missing record ends the click, not the
    // calling test.
    void click(SkinWindow& w, SkinButton* b) {
        ASSERT_NE(b, nullptr);
        w.clickAt(centre(*b));
    }

    // Runs `inside` on the multi-key window that the Multi Key command opens.
    void runMultiKey(CZT40DialogBkLightSettings& w,
                     const std::function<void(CZT40DialogBkLightMultiSelect&)>& inside) {
        // The click below opens the multi-key window modally, and the zero-delay timer first fires
        // while that window is the active modal widget. `ran` shows the lambda got that far: a
        // failed cast returns from the lambda early and the later EXPECT_TRUE fails. Rejecting a
        // still-visible window ends the modal loop so the click returns.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* multi =
                dynamic_cast<CZT40DialogBkLightMultiSelect*>(QApplication::activeModalWidget());
            ASSERT_NE(multi, nullptr);
            ran = true;
            inside(*multi);
            if (multi->isVisible())
                multi->reject();
        });
        click(w, w.hitRecord(kLightMultiKey));
        EXPECT_TRUE(ran);
    }
};

// One expected command: its id, the rects of its button and its label, and the label's Chinese and
// English captions.
struct CommandRow {
    int id;
    SkinRect button;
    SkinRect label;
    const char16_t* zh;
    const char16_t* en;
};

// The label record with an id (the caption the window draws).
const SkinButton* label(const std::vector<SkinButton>& records, int id) {
    for (const SkinButton& b : records)
        if (b.id == id && b.isLabel)
            return &b;
    return nullptr;
}
// Returns the first non-label record with the id, or nullptr when there is none.
const SkinButton* button(const std::vector<SkinButton>& records, int id) {
    for (const SkinButton& b : records)
        if (b.id == id && !b.isLabel)
            return &b;
    return nullptr;
}

// Each id must have both a button and a label record; a missing pair stops the helper at that row.
// Every label is also expected to use font size 13 and text format 1.
void expectCommands(const std::vector<SkinButton>& records,
                    std::initializer_list<CommandRow> rows) {
    for (const CommandRow& c : rows) {
        const SkinButton* b = button(records, c.id);
        const SkinButton* l = label(records, c.id);
        ASSERT_TRUE(b && l) << c.id;
        EXPECT_EQ(b->rect, c.button) << c.id;
        EXPECT_EQ(l->rect, c.label) << c.id;
        EXPECT_EQ(l->text("zh-CN"), c.zh) << c.id;
        EXPECT_EQ(l->text("en-US"), c.en) << c.id;
        EXPECT_EQ(l->fontSize, 13);
        EXPECT_EQ(l->textFormat, 1);
    }
}

} // namespace

// Checks record counts, command geometry and captions, and that the key layout matches between the
// two windows.
TEST(BacklightRecords, CommandsAndTheSharedKeyLayout) {
    std::vector<SkinButton> light(kBacklightRecordCount);
    fillBacklightRecords(light.data());
    std::vector<SkinButton> multi(kMultiColourRecordCount);
    fillMultiColourRecords(multi.data());
    // Counts only the records whose used() is true; the vectors are sized larger than that.
    auto used = [](const std::vector<SkinButton>& r) {
        return std::count_if(r.begin(), r.end(), [](const SkinButton& b) { return b.used(); });
    };
    // 124 is 108 keys plus 8 commands of a button and a label each; 112 is 108 keys plus 2 such
    // commands.
    EXPECT_EQ(used(light), 124);
    EXPECT_EQ(used(multi), 112);

    expectCommands(
        light,
        {{88, {1218, 12, 1238, 37}, {550, 13, 702, 45}, u"背光设置面板", u"BackLight Settings"},
         {89, {516, 420, 601, 454}, {521, 428, 603, 454}, u"读取背光", u"Read"},
         {90, {223, 420, 308, 454}, {228, 428, 310, 454}, u"恢复默认", u"Default"},
         {91, {614, 420, 699, 454}, {619, 428, 701, 454}, u"写入背光", u"Write"},
         {92, {809, 420, 894, 454}, {814, 428, 896, 454}, u"取消", u"Cancel"},
         {94, {712, 420, 797, 454}, {717, 428, 799, 454}, u"确定", u"OK"},
         {95, {321, 420, 406, 454}, {326, 428, 408, 454}, u"全域设置", u"Set All"},
         {97, {419, 420, 504, 454}, {424, 428, 506, 454}, u"多键设置", u"Multi Key"}});
    // The close button's own text is empty because its label record carries the title, and the
    // Multi Key button's text differs from its label's.
    EXPECT_EQ(button(light, 88)->text("en-US"), u"");
    EXPECT_EQ(button(light, 97)->text("en-US"), u"MultiKey");
    expectCommands(
        multi, {{88, {1205, 9, 1238, 45}, {550, 13, 702, 45}, u"多键设置面板", u"Set Multi Key"},
                {97, {570, 46, 682, 80}, {570, 53, 682, 80}, u"设置", u"Set Color"}});

    // Samples from every row, with the keys whose bottom differs from their row's.
    struct Area {
        // A sampled key: its number, its area and the caption and tooltip expected for it.
        int key;
        SkinRect rect;
        const char16_t* caption;
        const char16_t* tip;
    };
    const Area areas[] = {
        {1, {113, 105, 157, 150}, u"Esc", u"Esc"},
        {91, {1097, 105, 1140, 150}, u"Stop", u"Stop"},
        {75, {810, 105, 853, 150}, u"PrtScreen", u"PrintScreen"},
        {27, {709, 161, 797, 204}, u"BackSpace", u"BackSpace"},
        {99, {1097, 208, 1140, 298}, u"KP+", u"KP+"},
        {54, {706, 255, 797, 298}, u"Enter", u"Enter"},
        {108, {1097, 302, 1140, 392}, u"KPEnter", u"KPEnter"},
        {70, {284, 349, 573, 395}, u"Space", u"Space"},
        {72, {633, 349, 685, 395}, u"Fn", u"RWin"},
        {73, {689, 349, 741, 395}, u"LMenu", u"RightApp"},
        {85, {810, 349, 853, 394}, u"Left", u"Left"},
        {106, {956, 349, 1046, 392}, u"KP0", u"KP0"},
    };
    // Key records have id 99 plus the key number, so Esc (key 1) is record 100. The caption is the
    // same in both languages, while the tooltip can differ, as Fn's is RWin.
    for (const Area& a : areas) {
        const SkinButton* b = button(light, 99 + a.key);
        ASSERT_NE(b, nullptr) << a.key;
        EXPECT_EQ(b->key, a.key);
        EXPECT_EQ(b->rect, a.rect) << a.key;
        EXPECT_EQ(b->text("zh-CN"), a.caption);
        EXPECT_EQ(b->text("en-US"), a.caption);
        EXPECT_EQ(b->tip.at("en-US"), a.tip);
    }

    // Every key once, the same in both windows, no two areas overlapping.
    std::vector<const SkinButton*> keys;
    // Key records are the used ones from kLightFirstKey on, and there must be 108 of them.
    for (const SkinButton& b : light)
        if (b.used() && b.id >= kLightFirstKey)
            keys.push_back(&b);
    ASSERT_EQ(keys.size(), 108u);
    for (const SkinButton* k : keys) {
        EXPECT_EQ(k->id, 99 + k->key);
        // The multi-key window must hold a record with the same id, rect, key, caption and
        // tooltip.
        const SkinButton* twin = button(multi, k->id);
        ASSERT_NE(twin, nullptr) << k->key;
        EXPECT_TRUE(twin->rect == k->rect && twin->key == k->key && twin->caption == k->caption &&
                    twin->tip == k->tip)
            << k->key;
        for (const SkinButton* o : keys) {
            // Right and bottom edges are exclusive: areas that only touch along an edge count as
            // apart. The check pairs all 108 keys with each other.
            const bool apart = o == k || o->rect.left >= k->rect.right ||
                               k->rect.left >= o->rect.right || o->rect.top >= k->rect.bottom ||
                               k->rect.top >= o->rect.bottom;
            EXPECT_TRUE(apart) << k->key << " overlaps " << o->key;
        }
    }
}

// Clicking key 29 (record 128) opens the colour chooser; only a different confirmed colour changes
// the working entry and repaints.
TEST_F(Backlight, KeyClickChoosesFromTheKeysColour) {
    struct Case {
        QColor answer; // invalid: the chooser is cancelled
        bool changes;
    };
    const Case cases[] = {
        {QColor(10, 20, 30), false}, // its own colour confirmed: nothing, not even a repaint
        {QColor(), false},
        {QColor(255, 0, 0), true},
    };
    for (const Case& c : cases) {
        // Set before each window is made, because the window takes its working colours from the
        // store.
        setEntry(store->lightTable[29], 10, 20, 30);
        auto w = makeWindow();
        PaintCounter counter;
        w->installEventFilter(&counter);
        w->show();
        // Waits for the first paint, flushes pending events, then zeroes the count so only paints
        // caused by the click are measured.
        ASSERT_TRUE(waitFor([&] { return counter.paints > 0; }, 2000));
        QCoreApplication::processEvents();
        counter.paints = 0;
        if (c.answer.isValid())
            dialogs->colours = {c.answer};
        click(*w, w->hitRecord(99 + 29));
        QCoreApplication::processEvents();
        // The chooser opens on the key's current colour.
        EXPECT_EQ(dialogs->colourStarts.back(), QColor(10, 20, 30));
        EXPECT_EQ(entry(w->colours[29]), c.changes ? c.answer : QColor(10, 20, 30));
        EXPECT_EQ(counter.paints > 0, c.changes) << c.answer.name().toStdString();
        EXPECT_TRUE(w->isVisible());
        w->removeEventFilter(&counter);
    }
    // None of the windows was closed with OK or Write, so the stored entry keeps its colour.
    EXPECT_EQ(entry(store->lightTable[29]), QColor(10, 20, 30)); // only OK or Write store it
}

TEST_F(Backlight, SetAllThenCancelLeavesTheStoreAndOkKeepsIt) {
    // The same Set All edit is run three times, ended in turn by Cancel, the close mark and OK.
    for (int closing : {int(kLightCancel), int(kLightClose), int(kLightOk)}) {
        setEntry(store->lightTable[5], 1, 2, 3);
        auto w = makeWindow();
        dialogs->colours = {QColor(0, 0, 255)};
        click(*w, w->hitRecord(kLightSetAll));
        // Set All opens the chooser on black, not on any key's colour.
        EXPECT_EQ(dialogs->colourStarts.back(), QColor(0, 0, 0));
        // Set All colours every entry of the working table, including those that belong to no key.
        for (const int* e : w->colours)
            EXPECT_EQ(entry(e), QColor(0, 0, 255));
        click(*w, w->hitRecord(closing));
        const bool ok = closing == kLightOk;
        EXPECT_EQ(w->result(), ok ? QDialog::Accepted : QDialog::Rejected);
        // Only OK copies the working table into the store, and entry 0 going blue too shows that
        // the whole table is copied.
        EXPECT_EQ(entry(store->lightTable[5]), ok ? QColor(0, 0, 255) : QColor(1, 2, 3));
        EXPECT_EQ(entry(store->lightTable[0]), ok ? QColor(0, 0, 255) : QColor(0, 0, 0));
    }
}

TEST_F(Backlight, MultiKeyColoursTheSelectedKeysOnly) {
    setEntry(store->lightTable[30], 5, 5, 5);
    auto w = makeWindow();
    // Set in the store before the multi-key window opens; the first run checks that opening clears
    // it.
    store->lightSelected[40] = 1; // left over from an earlier run: cleared on opening
    store->pickRed = 7;

    // Nothing selected, a colour confirmed: the window ends with OK, no key changes.
    dialogs->colours = {QColor(9, 9, 9)};
    runMultiKey(*w, [&](CZT40DialogBkLightMultiSelect& m) {
        EXPECT_EQ(entry(m.colours[30]), QColor(5, 5, 5)); // drawn from the working table
        EXPECT_EQ(store->lightSelected[40], 0);
        click(m, m.hitRecord(kMultiSetColour));
        EXPECT_EQ(m.result(), QDialog::Accepted);
    });
    // The chooser starts from black and the confirmed colour becomes the pick (red 7 becomes 9)
    // even though no key took it.
    EXPECT_EQ(dialogs->colourStarts.back(), QColor(0, 0, 0));
    EXPECT_EQ(store->pickRed, 9);
    for (int k = 0; k <= 108; ++k)
        EXPECT_NE(entry(w->colours[k]), QColor(9, 9, 9)) << k;

    // Keys 30 and 31 selected, 31 clicked again; the chooser cancelled once, then a colour.
    dialogs->colours.clear();
    runMultiKey(*w, [&](CZT40DialogBkLightMultiSelect& m) {
        // A key click toggles its selection: 30 ends selected, and 31 is selected and then
        // cleared, in both the record's check mark and the store.
        for (int key : {30, 31, 31})
            click(m, m.hitRecord(99 + key));
        EXPECT_EQ(m.hitRecord(99 + 31)->checked, 0);
        EXPECT_EQ(store->lightSelected[31], 0);
        EXPECT_EQ(store->lightSelected[30], 1);
        // No colour is queued here, so the chooser is cancelled and the multi-key window stays
        // open.
        click(m, m.hitRecord(kMultiSetColour)); // cancelled: the window stays with its selection
        EXPECT_TRUE(m.isVisible());
        EXPECT_EQ(m.hitRecord(99 + 30)->checked, 1);
        dialogs->colours = {QColor(0, 255, 0)};
        click(m, m.hitRecord(kMultiSetColour));
        EXPECT_EQ(m.result(), QDialog::Accepted);
    });
    // Only the selected key takes the colour; key 31, deselected, keeps its black.
    EXPECT_EQ(entry(w->colours[30]), QColor(0, 255, 0));
    EXPECT_EQ(entry(w->colours[31]), QColor(0, 0, 0));

    // Closed with its close mark: the pick is left as it was, no key changes.
    runMultiKey(*w, [&](CZT40DialogBkLightMultiSelect& m) {
        click(m, m.hitRecord(99 + 50));
        click(m, m.hitRecord(kMultiClose));
        EXPECT_EQ(m.result(), QDialog::Rejected);
    });
    EXPECT_EQ(store->pickGreen, 255);
    EXPECT_EQ(entry(w->colours[50]), QColor(0, 0, 0));
    EXPECT_EQ(entry(store->lightTable[30]), QColor(5, 5, 5));
}

// Default clears only the working colours; OK stores the zeros and the next send carries them to
// the keyboard.
TEST_F(Backlight, DefaultThenOkStoresZerosThatTheNextWriteSends) {
    std::array<std::uint8_t, SimulatorBackend::kLightBytes> lit{};
    lit.fill(9);
    sim->setLight(lit);
    for (int* e : store->lightTable)
        setEntry(e, 200, 100, 50);
    auto w = makeWindow();
    click(*w, w->hitRecord(kLightDefault));
    // Default alone sends nothing: the simulated keyboard still holds the 9s it was given.
    EXPECT_EQ(sim->light(), lit); // nothing sent yet
    click(*w, w->hitRecord(kLightOk));
    for (const int* e : store->lightTable)
        EXPECT_EQ(entry(e), QColor(0, 0, 0));
    ASSERT_TRUE(store->sendLightToKeyboard());
    EXPECT_EQ(sim->light(), (std::array<std::uint8_t, SimulatorBackend::kLightBytes>{}));
}

// Frames are drawn only around keys, in the key's colour; hovering changes only commands.
TEST_F(Backlight, FramesShowEachKeysColourAndCommandsAloneHover) {
    auto w = makeWindow();
    setEntry(w->colours[29], 255, 0, 0);
    setEntry(w->colours[0], 0, 255, 0); // belongs to no key: never drawn
    const QImage frame = w->renderFrame();
    const SkinRect q = w->hitRecord(99 + 29)->rect;
    const QRgb red = qRgb(255, 0, 0);
    // The frame is a two-pixel ring just outside the area: columns left-2 to left-1 and right to
    // right+1, rows down to top-2 and to bottom+1. Columns left-3 and right+2, row bottom+2 and
    // the inside at left+1 must stay free of red.
    const QPoint inFrame[] = {{q.left - 1, q.top + 10}, {q.left - 2, q.top - 2},
                              {q.right, q.top + 10},    {q.right + 1, q.bottom + 1},
                              {q.left + 10, q.top - 2}, {q.left + 10, q.bottom + 1}};
    for (QPoint pt : inFrame)
        EXPECT_EQ(frame.pixel(pt), red) << pt.x() << "," << pt.y();
    const QPoint outside[] = {{q.left - 3, q.top + 10},
                              {q.left + 1, q.top + 10},
                              {q.right + 2, q.top + 10},
                              {q.left + 10, q.bottom + 2}};
    for (QPoint pt : outside)
        EXPECT_NE(frame.pixel(pt), red) << pt.x() << "," << pt.y();
    // Entry 0 is pure green, so no pixel of the whole frame may be that colour; the assertion
    // stops at the first one found.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            ASSERT_NE(frame.pixel(x, y) & 0xFFFFFF, 0x00FF00u) << x << "," << y;

    // A key under the mouse keeps its look; a command under the mouse lights up.
    w->hitTest(centre(*w->hitRecord(99 + 40)));
    EXPECT_EQ(w->renderFrame(), frame);
    w->hitTest(centre(*w->hitRecord(kLightRead)));
    EXPECT_NE(w->renderFrame(), frame);

    // The multi-key window frames its keys from its own table.
    setEntry(store->lightScratch[29], 255, 0, 0);
    // Both windows share the key layout checked in the first test, so the same rect q locates key
    // 29 here.
    CZT40DialogBkLightMultiSelect m(*store, nullptr);
    m.setUp();
    const QImage multiFrame = m.renderFrame();
    EXPECT_EQ(multiFrame.pixel(q.left - 1, q.top + 10), red);
    EXPECT_NE(multiFrame.pixel(q.left - 3, q.top + 10), red);
    // An unselected key under the mouse keeps the frame identical, as in the settings window.
    m.hitTest(centre(*m.hitRecord(99 + 40))); // an unselected key under the mouse stays dark
    EXPECT_EQ(m.renderFrame(), multiFrame);
}

// At scale 1.5 the 1254 by 474 design frame becomes 1881 by 711.
TEST_F(Backlight, FramesFollowTheScale) {
    store->scale = 1.5f;
    auto w = makeWindow();
    setEntry(w->colours[70], 255, 0, 0);
    const QImage frame = w->renderFrame();
    EXPECT_EQ(frame.size(), QSize(1881, 711));
    // Space spans 284..573 x 349..395 design pixels; its frame's left strip lies at 282..283.
    const QColor c = frame.pixel(static_cast<int>(282.8 * 1.5), static_cast<int>(370 * 1.5));
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);
}

// Each command ends with one message box, either OK! or a failure text, and the failure cases
// check what is left unchanged.
TEST_F(Backlight, ReadAndWriteReportWhatHappened) {
    std::array<std::uint8_t, SimulatorBackend::kLightBytes> keyboard{};
    // Byte i holds i mod 200, so each entry read back has a predictable colour.
    for (std::size_t i = 0; i < keyboard.size(); ++i)
        keyboard[i] = static_cast<std::uint8_t>(i % 200);
    const QString failedRead =
        QStringLiteral("Reading the backlight from the keyboard failed. Check the connection!");
    const QString failedWrite =
        QStringLiteral("Writing the backlight to the keyboard failed. Check the connection!");
    struct Case {
        int command;
        std::function<void(SimulatorBackend&)> fault;
        QString message;
    };
    const Case cases[] = {
        {kLightRead, nullptr, QStringLiteral("OK!")},
        {kLightRead, [](SimulatorBackend& kb) { kb.stopAnsweringAfter(1); }, failedRead},
        {kLightRead, [](SimulatorBackend& kb) { kb.unplugAfter(0); }, failedRead},
        {kLightWrite, nullptr, QStringLiteral("OK!")},
        {kLightWrite, [](SimulatorBackend& kb) { kb.unplugAfter(2); }, failedWrite},
    };
    for (const Case& c : cases) {
        // Every case repeats the fixture's settings after setUpKeyboard(1), so each case starts
        // with the same store and device and its own fault on the keyboard.
        setUpKeyboard(1);
        store->scale = 1.0f;
        store->language = "en-US";
        ASSERT_TRUE(store->device.__createDev());
        sim->setLight(keyboard);
        setEntry(store->lightTable[3], 1, 1, 1);
        auto w = makeWindow();
        setEntry(w->colours[3], 90, 91, 92);   // edited, not yet stored
        setEntry(w->colours[108], 90, 91, 92); // in the last piece of a write
        if (c.fault)
            c.fault(*sim);
        click(*w, w->hitRecord(c.command));
        ASSERT_EQ(dialogs->boxes.size(), 1u) << c.message.toStdString();
        EXPECT_EQ(dialogs->boxes[0].text, c.message);
        EXPECT_EQ(dialogs->boxes[0].caption, QStringLiteral("537RM(XRGB)ZQ.BLe"));
        const bool ok = !c.fault;
        if (c.command == kLightRead) {
            // A read takes the keyboard's colours; a failed one leaves window and store alone.
            const QColor fromKeyboard(keyboard[6], keyboard[7], keyboard[8]);
            EXPECT_EQ(entry(w->colours[3]), ok ? fromKeyboard : QColor(90, 91, 92));
            EXPECT_EQ(entry(store->lightTable[3]), ok ? fromKeyboard : QColor(1, 1, 1));
            // Result 0 is neither accepted nor rejected: a read leaves the window open.
            EXPECT_EQ(w->result(), 0); // the window stays open
        } else {
            // A write closes the window; the store keeps the colours, written or not.
            EXPECT_EQ(w->result(), QDialog::Accepted);
            EXPECT_EQ(entry(store->lightTable[3]), QColor(90, 91, 92));
            // Entry 108 starts at byte 3 times 107, which is 321; its red value arrives only if
            // the write's last piece was sent, which unplugAfter(2) prevents.
            EXPECT_EQ(sim->light()[321] == 90, ok);
        }
    }
}

// Each main-window command must open its own modal window, backlight first and then firmware.
TEST_F(Backlight, MainWindowCommandsOpenTheBacklightAndFirmwareWindows) {
    CZT40App::installWindowRunners();
    // The installed runners are static, so the guard clears them when the test ends and later
    // tests start without them.
    const auto runners = qScopeGuard([] {
        CZT40Dlg::runKeyEditor = nullptr;
        CZT40Dlg::runBacklight = nullptr;
        CZT40Dlg::runFirmware = nullptr;
    });
    CZT40Dlg dlg(*store);
    ASSERT_TRUE(dlg.setUp());
    std::vector<std::string> opened;
    for (int command : {int(kCmdBacklight), int(kCmdFirmware)}) {
        // Names the modal window by its type and rejects it so the click that opened it returns
        // and the loop goes on.
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (dynamic_cast<CZT40DialogBkLightSettings*>(w))
                opened.push_back("backlight");
            else if (dynamic_cast<CZT40DialogFirmwareUpdate*>(w))
                opened.push_back("firmware");
            if (auto* d = dynamic_cast<QDialog*>(w))
                d->reject();
        });
        dlg.clickAt(centre(*dlg.record(command)));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"backlight", "firmware"}));
}
