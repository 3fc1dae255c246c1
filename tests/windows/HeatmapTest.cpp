// The main window's heatmap of the keyboard's press counters and the read-back after
// WriteKeys: colours on the scale, pixels of the keys and the legend on both layouts, the
// switches in both languages, and the keys a keyboard keeps otherwise named to the user.

#include "MainWindowFixture.h"

#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/Heatmap.h"
#include "app/windows/main/MainRecords.h"
#include "simulator/SimulatorBackend.h"

#include <QCheckBox>
#include <QImage>

#include <cmath>

namespace {

double lightness(const QColor& c) {
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

class Heatmap : public MainWindowFixture {
protected:
    void makeWindow(int model, int screenHeight = 600) {
        dlg.reset();
        setUpKeyboard(model);
        fakeDesktop->screenHeight = screenHeight;
        MainWindowFixture::makeWindow();
    }
    // A pixel in the lower left of a key, where its colour is strongest and no count is.
    QColor keyPixel(const QImage& frame, int key) {
        const SkinButton* b = dlg->record(99 + key);
        return frame.pixelColor(b->rect.left + 6, b->rect.bottom - 7);
    }
};

} // namespace

TEST(HeatScale, RunsFromColdToHotOnALogarithmicScale) {
    EXPECT_EQ(heatColour(0.0), QColor(0x00, 0x00, 0x04));
    EXPECT_EQ(heatColour(1.0), QColor(0xfc, 0xff, 0xa4));
    EXPECT_EQ(heatColour(-3.0), heatColour(0.0));
    EXPECT_EQ(heatColour(7.0), heatColour(1.0));
    EXPECT_EQ(heatColour(std::nan("")), heatColour(0.0));
    // Perceptual: every step up the scale is lighter, so the order reads also in grey.
    for (int i = 1; i <= 100; ++i)
        EXPECT_GT(lightness(heatColour(i / 100.0)), lightness(heatColour((i - 1) / 100.0))) << i;

    const HeatScale scale(1000);
    EXPECT_EQ(scale.position(0), 0.0);
    EXPECT_EQ(scale.position(-5), 0.0);
    EXPECT_EQ(scale.position(1000), 1.0);
    EXPECT_EQ(scale.position(5000), 1.0);
    EXPECT_NEAR(scale.position(31), 0.5, 0.01); // log: the middle is near the root
    for (int count : {0, 1, 7, 31, 250, 1000})
        EXPECT_EQ(scale.countAt(scale.position(count)), count);
    EXPECT_EQ(HeatScale(0).position(0), 0.0);
    EXPECT_EQ(HeatScale(-8).countAt(1.0), 0);
}

TEST_F(Heatmap, KeysTakeTheColourOfTheirCountsOnBothLayouts) {
    for (int model : {1, 3}) { // full and compact main window
        SCOPED_TRACE(model);
        makeWindow(model);
        QCheckBox* heat = dlg->heatmapSwitch();
        ASSERT_NE(heat, nullptr);
        EXPECT_FALSE(dlg->heatmapShown());
        store->keyMode[31][0] = 2; // an assignment mark under E
        store->keyLists[31][0].setOrAppend(20000, u"A");
        const QImage plain = dlg->renderFrame();

        // Not read yet: the keys stay as they are, the legend says how to read them.
        heat->setChecked(true);
        EXPECT_TRUE(dlg->heatmapShown());
        const QImage unread = dlg->renderFrame();
        EXPECT_EQ(keyPixel(unread, 70), keyPixel(plain, 70));

        sim->pressKey(70, 500); // space: the hottest
        sim->pressKey(31, 22);
        sim->pressKey(1, 1);
        click(kCmdReadCounters);
        const QImage frame = dlg->renderFrame();
        // Over the dark key cap the colour shows nearly as it is on the scale.
        EXPECT_LT(distance(keyPixel(frame, 70), heatColour(1.0)), 90)
            << keyPixel(frame, 70).name().toStdString();
        const HeatScale scale(500);
        EXPECT_LT(distance(keyPixel(frame, 31), heatColour(scale.position(22))), 90);
        EXPECT_LT(distance(keyPixel(frame, 1), heatColour(scale.position(1))), 90);
        EXPECT_GT(lightness(keyPixel(frame, 70)), lightness(keyPixel(frame, 31)));
        EXPECT_GT(lightness(keyPixel(frame, 31)), lightness(keyPixel(frame, 1)));
        // A key never pressed keeps its picture.
        EXPECT_EQ(keyPixel(frame, 5), keyPixel(plain, 5));

        // The legend runs from the cold end to the hot end in the legend row.
        const int y = (kLegendRowRect.top + kLegendRowRect.bottom) / 2;
        QColor coldest(255, 255, 255), hottest(0, 0, 0);
        for (int x = kLegendRowRect.left; x < kLegendRowRect.right; ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (distance(c, heatColour(0.0)) < distance(coldest, heatColour(0.0)))
                coldest = c;
            if (distance(c, heatColour(1.0)) < distance(hottest, heatColour(1.0)))
                hottest = c;
        }
        EXPECT_LT(distance(coldest, heatColour(0.0)), 30);
        EXPECT_LT(distance(hottest, heatColour(1.0)), 30);
        EXPECT_NE(frame.copy(kLegendRowRect.left, kLegendRowRect.top, 600, 25),
                  plain.copy(kLegendRowRect.left, kLegendRowRect.top, 600, 25));

        // Off again: the picture of the assignments is back, mark and all.
        heat->setChecked(false);
        EXPECT_EQ(dlg->renderFrame(), plain);
    }
}

TEST_F(Heatmap, SwitchesSpeakBothLanguagesAndFit) {
    for (int height : {600, 1080}) {
        makeWindow(1, height);
        for (int language = 0; language < 2; ++language) {
            SCOPED_TRACE(store->language);
            for (QCheckBox* box : {dlg->heatmapSwitch(), dlg->verifySwitch()}) {
                EXPECT_FALSE(box->text().isEmpty());
                EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
                EXPECT_LE(box->sizeHint().height(), box->height() + 2) << box->text().toStdString();
            }
            const QString before = dlg->heatmapSwitch()->text();
            click(kCmdLanguage);
            dlg->renderFrame();
            EXPECT_NE(dlg->heatmapSwitch()->text(), before);
        }
    }
}

TEST_F(Heatmap, WriteKeysNamesTheKeysTheKeyboardKeepsOtherwise) {
    makeWindow(1);
    EXPECT_TRUE(dlg->verifiesWrites()); // on by default
    store->language = "en-US";
    store->keyMode[29][0] = 2;
    store->keyLists[29][0].setOrAppend(20000, u"LCTRL");
    store->keyLists[29][0].setOrAppend(20000, u"C");
    store->configNotWritten = 1;

    // A keyboard that keeps S where it was sent LCTRL in Q's top-layer record.
    sim->setStoreMutator([](int slot, std::vector<std::uint8_t>& record) {
        if (slot == 28 && record.size() > 6)
            record[6] = 0x2C;
    });
    click(kCmdWriteKeys);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    const QString text = dialogs->boxes[0].text;
    EXPECT_TRUE(
        text.contains(QStringLiteral("29 Q top: expected Combo LCTRL | C, found Combo S | C")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 key setting")));
    EXPECT_EQ(dialogs->boxes[0].icon, DialogServices::Icon::Exclamation);
    EXPECT_EQ(store->configNotWritten, 1);
    EXPECT_EQ(store->keyLists[29][0].items[0], u"LCTRL"); // what the user made stays

    // Without the read-back the same write passes as before.
    dlg->verifySwitch()->setChecked(false);
    EXPECT_FALSE(dlg->verifiesWrites());
    click(kCmdWriteKeys);
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    EXPECT_EQ(dialogs->boxes[1].text, QStringLiteral("OK!!"));

    // A sound keyboard passes the read-back with the usual confirmation.
    sim->setStoreMutator(nullptr);
    dlg->verifySwitch()->setChecked(true);
    store->configNotWritten = 1;
    click(kCmdWriteKeys);
    ASSERT_EQ(dialogs->boxes.size(), 3u);
    EXPECT_EQ(dialogs->boxes[2].text, QStringLiteral("OK!!"));
    EXPECT_EQ(store->configNotWritten, 0);
}
