// The virtual keyboard picker: its record table, the pick rules of both modes, the waits
// that tell a click from a double click, the pick box and its texts.

#include "WindowTestSupport.h"

#include "VirtualKeyboardPainter.h"

#include "app/windows/virtualkeyboard/VirtualRecords.h"
#include "app/windows/virtualkeyboard/ZT40DialogVirtual.h"

#include <QPlainTextEdit>
#include <QTimer>

namespace {

// Device key codes of a few keys.
constexpr int kA = 43, kB = 60, kC = 58, kS = 44, kCtrl = 67, kShift = 55, kF1 = 2;

class VirtualKeyboard : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        store->scale = 1.0f;
        store->language = "en-US";
    }
    std::unique_ptr<ZT40DialogVirtual> open(int mode) {
        auto w = std::make_unique<ZT40DialogVirtual>(*store, nullptr);
        w->pickMode = mode;
        w->setUp();
        return w;
    }
    static SkinButton& first(ZT40DialogVirtual& w, int id, bool label) {
        for (SkinButton& b : w.buttons)
            if (b.id == id && (b.isLabel != 0) == label)
                return b;
        throw std::runtime_error("no record");
    }
    // A click as the user makes it: released, and no double click within the wait.
    static void click(ZT40DialogVirtual& w, int code) {
        w.clickAt(centre(*w.keyRecord(code)));
        ASSERT_TRUE(w.clickPending());
        w.singleClickWaitEnded();
    }
    std::vector<int> picked() const {
        return std::vector<int>(store->pickedCodes, store->pickedCodes + 6);
    }
};

} // namespace

TEST(VirtualRecords, TableAsDrawn) {
    std::vector<SkinButton> b(kVirtualRecordCount);
    fillVirtualRecords(b.data());

    struct Head {
        int id;
        bool label;
        const char16_t* zh;
        const char16_t* en;
        SkinRect rect;
        int fontSize;
    };
    const Head heads[] = {
        {88, false, u"", u"", {893, 12, 916, 35}, 13},
        {89, false, u"确定", u"OK", {570, 304, 652, 338}, 13},
        {90, false, u"取消", u"Cancel", {667, 304, 752, 338}, 13},
        {88, true, u"虚拟键盘", u"Virtual Keyboard", {400, 17, 540, 37}, 17},
        {89, true, u"确定", u"OK", {570, 312, 652, 338}, 13},
        {90, true, u"取消", u"Cancel", {667, 312, 752, 338}, 13},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(b[i].id, heads[i].id) << i;
        EXPECT_EQ(b[i].isLabel != 0, heads[i].label) << i;
        EXPECT_EQ(b[i].text("zh-CN"), heads[i].zh) << i;
        EXPECT_EQ(b[i].text("en-US"), heads[i].en) << i;
        EXPECT_EQ(b[i].rect, heads[i].rect) << i;
        EXPECT_EQ(b[i].fontSize, heads[i].fontSize) << i;
        EXPECT_EQ(b[i].key, -1) << i;
    }

    // Keys 100..203 in picking order: codes 1..74, then 78..107 (no 75..77).
    for (int i = 0; i < kVirtualKeyCount; ++i) {
        const SkinButton& k = b[6 + i];
        EXPECT_EQ(k.id, 100 + i);
        EXPECT_EQ(k.key, i < 74 ? i + 1 : i + 4) << "record " << k.id;
        EXPECT_EQ(k.text("zh-CN"), k.text("en-US"));
        EXPECT_EQ(k.isLabel, 0);
        // Keys lie on the picture and never overlap, or a click would reach the wrong one.
        EXPECT_TRUE(k.rect.left >= 0 && k.rect.right <= kVirtualDesignWidth && k.rect.top >= 0 &&
                    k.rect.bottom <= kVirtualDesignHeight);
        for (int j = 0; j < i; ++j) {
            const SkinRect& o = b[6 + j].rect;
            const bool apart = k.rect.right <= o.left || o.right <= k.rect.left ||
                               k.rect.bottom <= o.top || o.bottom <= k.rect.top;
            EXPECT_TRUE(apart) << "records " << k.id << " and " << b[6 + j].id;
        }
    }

    struct KeyCase {
        int code;
        const char16_t* caption;
        const char16_t* tip;
        SkinRect rect;
    };
    const KeyCase keys[] = {
        {1, u"Esc", u"Esc", {30, 65, 63, 98}},
        {27, u"BackSpace", u"BackSpace", {525, 103, 598, 136}},
        {41, u"\\", u"\\", {546, 141, 598, 174}},
        {42, u"Caps Lock", u"Caps Lock", {30, 179, 93, 211}},
        {68, u"Win", u"LWin", {80, 252, 125, 285}},
        {69, u"Alt", u"LAlt", {130, 252, 175, 285}},
        {71, u"Alt", u"RAlt", {403, 252, 448, 285}},
        {72, u"Win", u"RWin", {453, 252, 498, 285}},
        {73, u"Menu", u"App", {503, 252, 548, 285}},
        {74, u"Ctrl", u"RCtrl", {553, 252, 598, 285}},
        {78, u"PrtScreen", u"PrintScreen", {622, 65, 656, 98}},
        {86, u"PgDown", u"PgDown", {698, 141, 732, 174}},
        {87, u"Up", u"Up", {660, 215, 694, 248}},
        {90, u"Right", u"Right", {698, 252, 732, 285}},
        {103, u"KP0", u"KP0", {756, 252, 828, 285}},
        {104, u"KP.", u"KP.", {832, 252, 866, 285}},
        {105, u"KP-", u"KP-", {870, 103, 904, 136}},
        {106, u"KP+", u"KP+", {870, 141, 904, 211}},
        {107, u"KPEnter", u"KPEnter", {870, 215, 904, 285}},
    };
    for (const KeyCase& c : keys) {
        const SkinButton* k = nullptr;
        for (const SkinButton& r : b)
            if (r.id >= 100 && r.key == c.code)
                k = &r;
        ASSERT_NE(k, nullptr) << c.code;
        EXPECT_EQ(k->text("en-US"), c.caption) << c.code;
        EXPECT_EQ(k->tip.at("en-US"), c.tip) << c.code;
        EXPECT_EQ(k->rect, c.rect) << c.code;
    }
    EXPECT_EQ(b[6 + 103].key, 107); // the last record is KPEnter
}

TEST(VirtualRecords, LegendsFitTheirKeysInOneReadableSize) {
    std::vector<SkinButton> b(kVirtualRecordCount);
    fillVirtualRecords(b.data());
    for (const SkinButton& k : b) {
        if (k.key < 1)
            continue;
        const QString name = QString::fromStdU16String(k.text("en-US"));
        const QRect area(k.rect.left, k.rect.top, k.rect.width(), k.rect.height());
        const LegendLayout l = layoutLegend(pickerKeyFace(area).toRect(), name, pickerLegendFont());
        EXPECT_TRUE(l.fits) << name.toStdString();
        EXPECT_GE(l.font.pixelSize(), 10) << name.toStdString(); // readable at scale 1.0
        EXPECT_EQ(l.font.weight(), QFont::Normal) << name.toStdString();
    }
}

TEST_F(VirtualKeyboard, SizeBoxAndFontFollowTheScale) {
    struct Case {
        float scale;
        QSize size;
        QRect box;
        int fontPixels;
    };
    const Case cases[] = {
        {1.0f, {940, 360}, {20, 305, 500, 32}, 15},
        {1.5f, {1410, 540}, {30, 457, 750, 48}, 22},
        {3.0f, {2820, 1080}, {60, 915, 1500, 96}, 45},
        {3.5f, {3290, 1260}, {70, 1067, 1750, 112}, 49}, // index 52: the largest font
    };
    for (const Case& c : cases) {
        store->scale = c.scale;
        auto w = open(1);
        EXPECT_EQ(w->size(), c.size) << c.scale;
        ASSERT_NE(w->pickBox, nullptr);
        EXPECT_EQ(w->pickBox->geometry(), c.box) << c.scale;
        EXPECT_EQ(w->pickBox->font().pixelSize(), c.fontPixels) << c.scale;
        EXPECT_EQ(w->pickBox->property("controlId").toInt(), 1001);
        EXPECT_TRUE(w->pickBox->isReadOnly());
        // Keys are scaled once, labels stay in design pixels.
        EXPECT_EQ(w->keyRecord(kF1)->rect.left, static_cast<int>(106 * c.scale));
        EXPECT_EQ(first(*w, kVirtualOk, true).rect, (SkinRect{570, 312, 652, 338}));
    }
}

TEST_F(VirtualKeyboard, SingleKeyPresetMovesAndClears) {
    store->pickedCode = kA;
    auto w = open(1);
    EXPECT_EQ(w->keyRecord(kA)->checked, 1); // shown at once
    EXPECT_EQ(w->pickBox->toPlainText(), QStringLiteral("Single:A"));

    click(*w, kS);
    EXPECT_EQ(w->keyRecord(kA)->checked, 0);
    EXPECT_EQ(w->keyRecord(kS)->checked, 1);
    EXPECT_EQ(store->pickedCode, kS);
    EXPECT_EQ(w->pickBox->toPlainText(), QStringLiteral("Single:S"));

    click(*w, kS); // clicking the checked key clears the pick
    EXPECT_EQ(w->keyRecord(kS)->checked, 0);
    EXPECT_EQ(store->pickedCode, 0);
    int checked = 0;
    for (const SkinButton& b : w->buttons)
        checked += b.checked;
    EXPECT_EQ(checked, 0);

    // A preset code that no key carries selects nothing.
    store->pickedCode = 76;
    auto other = open(1);
    for (const SkinButton& b : other->buttons)
        EXPECT_EQ(b.checked, 0);
}

TEST_F(VirtualKeyboard, CombinationKeepsPickingOrder) {
    store->pickedCodes[0] = kF1; // a combination always starts empty
    store->pickedCount = 1;
    auto w = open(2);
    EXPECT_EQ(picked(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(store->pickedCount, 0);

    for (int code : {kA, kB, kC})
        click(*w, code);
    click(*w, kB); // unpick B
    EXPECT_EQ(picked(), (std::vector<int>{kA, kC, 0, 0, 0, 0}));
    EXPECT_EQ(store->pickedCount, 2);
    EXPECT_EQ(w->keyRecord(kB)->checked, 0);
    EXPECT_EQ(w->pickBox->toPlainText(), QStringLiteral("Combo:A+C"));

    // Six keys is the limit: a seventh stays unchecked and changes nothing.
    for (int code : {kCtrl, kShift, kS, kF1})
        click(*w, code);
    const std::vector<int> six{kA, kC, kCtrl, kShift, kS, kF1};
    EXPECT_EQ(picked(), six);
    click(*w, 1);
    EXPECT_EQ(w->keyRecord(1)->checked, 0);
    EXPECT_EQ(picked(), six);
    EXPECT_EQ(store->pickedCount, 6);

    click(*w, kA); // unpicking the first moves every later code forward
    EXPECT_EQ(picked(), (std::vector<int>{kC, kCtrl, kShift, kS, kF1, 0}));
    EXPECT_EQ(w->pickBox->toPlainText(), QStringLiteral("Combo:C+LCTRL+LSHIFT+S+F1"));
}

TEST_F(VirtualKeyboard, PickTextInEveryLanguage) {
    struct Case {
        const char* language;
        int mode;
        std::vector<int> codes;
        const char16_t* text;
    };
    const Case cases[] = {
        {"zh-CN", 1, {kA}, u"单键：A"},
        {"en-US", 1, {kA}, u"Single:A"},
        {"en-US", 1, {}, u"Single:-- --"},
        {"de-DE", 1, {kA}, u""},
        {"zh-CN", 2, {kA, kC}, u"组合键：A+C"},
        {"en-US", 2, {kCtrl, 78, 91}, u"Combo:LCTRL+PRINT SCREEN+NUM LOCK"},
        {"en-US", 2, {}, u"Combo:-- --"},
        {"de-DE", 2, {kA, kC, kS}, u"+C+S"}, // another language: the "+" parts only
        {"zh", 2, {kA}, u""},
    };
    for (const Case& c : cases) {
        store->language = c.language;
        store->pickedCode = 0;
        auto w = open(c.mode);
        for (int code : c.codes)
            click(*w, code);
        w->renderFrame(); // the box follows at the next repaint as well
        EXPECT_EQ(w->pickBox->toPlainText(), QString::fromUtf16(c.text))
            << c.language << " mode " << c.mode;
        EXPECT_EQ(ZT40DialogVirtual::pickText(*store, c.mode), c.text);
    }
}

TEST_F(VirtualKeyboard, LabelsNeverTakeClicks) {
    // A label acts like the spot beneath it: nothing under the title, the buttons under
    // the captions of OK and Cancel.
    struct Case {
        int id;
        bool visibleAfter;
        int result;
    };
    const Case cases[] = {{kVirtualClose, true, -1},
                          {kVirtualOk, false, QDialog::Accepted},
                          {kVirtualCancel, false, QDialog::Rejected}};
    for (const Case& c : cases) {
        auto w = open(1);
        w->show();
        const SkinButton& label = first(*w, c.id, true);
        // Labels keep design pixels; at scale 1 they are window pixels too.
        w->clickAt(centre(label));
        w->singleClickWaitEnded();
        EXPECT_EQ(w->isVisible(), c.visibleAfter) << c.id;
        if (!c.visibleAfter) {
            EXPECT_EQ(w->result(), c.result) << c.id;
        }
    }
}

TEST_F(VirtualKeyboard, ModalRunEndsWithOkOrCancelAndKeepsThePick) {
    struct Case {
        int id;
        int result;
    };
    for (const Case& c :
         {Case{kVirtualOk, QDialog::Accepted}, Case{kVirtualCancel, 0}, Case{kVirtualClose, 0}}) {
        store->pickedCode = 0;
        ZT40DialogVirtual w(*store, nullptr);
        w.pickMode = 1;
        QTimer::singleShot(0, [&] {
            w.clickAt(centre(*w.keyRecord(kA)));
            w.clickAt(centre(first(w, c.id, false))); // the pending click acts first
        });
        EXPECT_EQ(w.exec(), c.result) << c.id;
        EXPECT_EQ(store->pickedCode, kA) << c.id; // kept also after cancel
    }
}

TEST_F(VirtualKeyboard, ReleaseWaitsForADoubleClick) {
    auto w = open(1);
    const QPoint a = centre(*w->keyRecord(kA));
    sendMouse(w.get(), QEvent::MouseButtonPress, a);
    sendMouse(w.get(), QEvent::MouseButtonRelease, a);
    EXPECT_TRUE(w->clickPending());
    EXPECT_EQ(store->pickedCode, 0); // nothing yet
    // The real timer ends the wait.
    ASSERT_TRUE(waitFor([&] { return !w->clickPending(); }, 5000));
    EXPECT_EQ(store->pickedCode, kA);
    EXPECT_EQ(w->keyRecord(kA)->checked, 1);
}

TEST_F(VirtualKeyboard, DoubleClickPicksAndEndsWithOk) {
    // Fast (the double click arrives within the wait) and slow (the first click has
    // already acted, here unchecking the preset key): both end with that key.
    for (bool slow : {false, true}) {
        store->pickedCode = kA;
        auto w = open(1);
        w->show();
        const QPoint a = centre(*w->keyRecord(kA));
        sendMouse(w.get(), QEvent::MouseButtonPress, a);
        sendMouse(w.get(), QEvent::MouseButtonRelease, a);
        if (slow) {
            w->singleClickWaitEnded();
            EXPECT_EQ(store->pickedCode, 0);
        }
        sendMouse(w.get(), QEvent::MouseButtonDblClick, a);
        EXPECT_FALSE(w->clickPending()); // the first release does nothing more
        EXPECT_TRUE(w->doubleClickPending());
        EXPECT_TRUE(w->isVisible());
        sendMouse(w.get(), QEvent::MouseButtonRelease, a);
        w->singleClickWaitEnded(); // the release is handled, then the double click acts
        EXPECT_FALSE(w->isVisible()) << slow;
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(store->pickedCode, kA) << slow;
    }

    // A release that never comes: the double click acts after its wait.
    store->pickedCode = 0;
    auto held = open(1);
    held->show();
    held->doubleClickAt(centre(*held->keyRecord(kS)));
    held->doubleClickWaitEnded();
    EXPECT_FALSE(held->isVisible());
    EXPECT_EQ(store->pickedCode, kS);

    // Off the keys a double click picks nothing; the window stays.
    auto off = open(1);
    off->show();
    off->doubleClickAt(QPoint(300, 330));
    off->doubleClickWaitEnded();
    EXPECT_TRUE(off->isVisible());
}

TEST_F(VirtualKeyboard, CombinationDoubleClickIsOneClick) {
    auto w = open(2);
    w->show();
    const QPoint a = centre(*w->keyRecord(kA));
    sendMouse(w.get(), QEvent::MouseButtonPress, a);
    sendMouse(w.get(), QEvent::MouseButtonRelease, a);
    sendMouse(w.get(), QEvent::MouseButtonDblClick, a);
    EXPECT_FALSE(w->doubleClickPending());
    sendMouse(w.get(), QEvent::MouseButtonRelease, a);
    w->singleClickWaitEnded();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(store->pickedCount, 1);
    EXPECT_EQ(store->pickedCodes[0], kA);
}

TEST_F(VirtualKeyboard, PaintsPickedAndHoveredKeysFromTheirPictures) {
    store->scale = 1.5f;
    store->pickedCode = kA;
    auto w = open(1);
    const AppResources& res = AppResources::current();
    const QImage& background = res.image(167);
    const QImage& hover = res.image(168);
    const QImage& checked = res.image(166);
    ASSERT_FALSE(background.isNull());
    ASSERT_EQ(background.size(), QSize(kVirtualDesignWidth, kVirtualDesignHeight));
    // The pictures differ where a key is, or the test would prove nothing.
    const QPoint aDesign(101, 183), sDesign(139, 183), fDesign(216, 183); // off the legends
    ASSERT_NE(background.pixel(aDesign), checked.pixel(aDesign));
    ASSERT_NE(background.pixel(sDesign), hover.pixel(sDesign));

    w->hitTest(centre(*w->keyRecord(kS)));
    const QImage canvas = w->renderFrame().scaled(background.size());
    auto near = [](QRgb x, QRgb y) {
        return std::abs(qRed(x) - qRed(y)) < 40 && std::abs(qGreen(x) - qGreen(y)) < 40 &&
               std::abs(qBlue(x) - qBlue(y)) < 40;
    };
    EXPECT_TRUE(near(canvas.pixel(aDesign), checked.pixel(aDesign)));
    EXPECT_TRUE(near(canvas.pixel(sDesign), hover.pixel(sDesign)));
    EXPECT_TRUE(near(canvas.pixel(fDesign), background.pixel(fDesign)));
}
