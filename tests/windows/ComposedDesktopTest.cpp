// Windows on today's desktops: transparent pixels instead of the colour key where windows
// are composed (Wayland, X11 with a compositing manager), a display scale that always
// lets the windows fit the free part of the screen, real child controls that keep their
// size at any device-pixel ratio, and a minimise that the window manager ignores.

#include "WindowTestSupport.h"

#include "app/shell/SkinGeometry.h"
#include "app/shell/SkinImageIds.h"
#include "app/shell/TranslucentFrame.h"
#include "app/shell/WindowOrder.h"
#include "app/windows/backlight/BacklightRecords.h"
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"
#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/MainRecords.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

// Pixels that show the key colour, whatever their opacity, and pixels that are neither
// transparent nor opaque.
struct FrameCount {
    int keyShown = 0;
    int partlyOpaque = 0;
};

FrameCount countFrame(const QImage& frame, QRgb key) {
    FrameCount n;
    const QImage f = frame.convertToFormat(QImage::Format_ARGB32);
    auto transparent = [&f](int x, int y) {
        return x >= 0 && y >= 0 && x < f.width() && y < f.height() && qAlpha(f.pixel(x, y)) == 0;
    };
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) {
            const QRgb p = f.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            if (qAlpha(p) < 255)
                ++n.partlyOpaque;
            // Only the outline counts (the skins draw key-like marks of their own inside):
            // pixels up to three from a transparent one.
            bool outline = false;
            for (int dy = -3; dy <= 3 && !outline; ++dy)
                for (int dx = -3; dx <= 3 && !outline; ++dx)
                    outline = transparent(x + dx, y + dy);
            // Bluish or reddish beyond anything the grey skin has at its edge.
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            const bool keyBlue = qBlue(key) == 255 && b - std::max(r, g) > 80;
            const bool keyRed = qRed(key) == 255 && r - std::max(g, b) > 80;
            if (outline && (keyBlue || keyRed))
                ++n.keyShown;
        }
    return n;
}

} // namespace

TEST_F(WindowFixture, ComposedFrameIsTransparentWhereTheKeyWasAtEveryScale) {
    const QImage& background =
        AppResources::current().image(mainWindowImageIds(store->deviceType).background);
    ASSERT_FALSE(background.isNull());
    const QRgb key = qRgb(0, 0, 255);
    // 1066 pixels wide: the main window fitted to Xwayland's screen at an output scale 1.5.
    for (const float scale : {1.0f, 1.5f, 2.0f, 1066.0f / 1254.0f}) {
        SCOPED_TRACE(scale);
        const QSize size(static_cast<int>(scale * background.width()),
                         static_cast<int>(scale * background.height()));
        const QImage frame = translucentFrame(background, size, key);
        ASSERT_EQ(frame.size(), size);
        const FrameCount n = countFrame(frame, key);
        EXPECT_EQ(n.keyShown, 0);
        // The corners are cut out, the middle is solid.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
              QPoint(size.width() - 1, size.height() - 1)})
            EXPECT_EQ(qAlpha(frame.pixel(corner)), 0) << corner.x() << "," << corner.y();
        EXPECT_EQ(qAlpha(frame.pixel(size.width() / 2, size.height() / 2)), 255);
        // Stretched, the outline is smoothed rather than cut pixel by pixel.
        if (scale != 1.0f)
            EXPECT_GT(n.partlyOpaque, 0);
        else
            EXPECT_EQ(n.partlyOpaque, 0);
    }
    // A canvas of the key only is all transparent.
    QImage keyOnly(40, 30, QImage::Format_RGB32);
    keyOnly.fill(key);
    const QImage none = translucentFrame(keyOnly, QSize(60, 45), key);
    EXPECT_EQ(countFrame(none, key).keyShown, 0);
    EXPECT_EQ(qAlpha(none.pixel(30, 20)), 0);
}

TEST_F(WindowFixture, WindowsAreTranslucentOnlyWhereTheDesktopComposes) {
    for (const bool composes : {false, true}) {
        SCOPED_TRACE(composes);
        fakeDesktop->composes = composes;
        CZT40Dlg main(*store);
        ASSERT_TRUE(main.setUp());
        EXPECT_EQ(main.testAttribute(Qt::WA_TranslucentBackground), composes);
        CZT40DialogKeyMapSettings editor(*store, &main);
        editor.setUp();
        EXPECT_EQ(editor.testAttribute(Qt::WA_TranslucentBackground), composes);
        // The shape stays for the input either way.
        EXPECT_FALSE(main.shape().isEmpty());
        // What reaches the screen: on a composing desktop the key's pixels are transparent
        // of themselves, not only cut away by the shape.
        QImage shown(main.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        main.render(&shown);
        const FrameCount n = countFrame(shown, qRgb(0, 0, 255));
        if (composes) {
            EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
            EXPECT_EQ(n.keyShown, 0);
        } else {
            EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 255);
        }
    }
}

TEST(DisplayScale, ShrinksToFitTheFreeArea) {
    struct Case {
        float scale;
        int areaWidth, areaHeight;
        float expected; // 0: the largest scale that fits
    };
    const Case cases[] = {
        {1.5f, 1920, 1040, 1.5f}, // 1881 x 1005 fits below a 40-pixel panel
        {1.5f, 1920, 1000, 0.0f}, // 1005 high does not: the height decides
        {1.0f, 1066, 666, 0.0f},  // Xwayland's screen at output scale 1.5: below 1.0
        {2.0f, 2560, 1400, 2.0f}, // exactly fits
        {1.0f, 0, 0, 1.0f},       // nothing known about the screen
        {1.0f, 100, 60, 0.0f},    // a tiny screen still gets a window inside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " in " << c.areaWidth << "x" << c.areaHeight);
        const float s = fitScaleToArea(c.scale, 1254, 670, c.areaWidth, c.areaHeight);
        if (c.expected > 0) {
            EXPECT_FLOAT_EQ(s, c.expected);
            continue;
        }
        EXPECT_LT(s, c.scale);
        EXPECT_LE(static_cast<int>(s * 1254.0f), c.areaWidth);
        EXPECT_LE(static_cast<int>(s * 670.0f), c.areaHeight);
        // The largest that fits: a little more would not.
        const float more = s * 1.01f;
        EXPECT_TRUE(static_cast<int>(more * 1254.0f) > c.areaWidth ||
                    static_cast<int>(more * 670.0f) > c.areaHeight);
    }
}

TEST_F(WindowFixture, EveryWindowFitsTheFreeAreaOfTheScreen) {
    // A 1000-pixel-high screen (scale 1.0) whose free area is Xwayland's 1066 x 666.
    fakeDesktop->freeArea = QSize(1066, 666);
    CZT40Dlg main(*store);
    ASSERT_TRUE(main.setUp());
    EXPECT_LT(store->scale, 1.0f);
    EXPECT_LE(main.windowPixelSize().width(), 1066);
    EXPECT_LE(main.windowPixelSize().height(), 666);
    // The widest window of all shares the scale and fits as well.
    EXPECT_LE(static_cast<int>(store->scale * kBacklightDesignWidth), 1066);
    // Its records moved with the scale: a click on a command still finds it.
    const SkinButton& lang = *main.record(kCmdLanguage);
    EXPECT_EQ(main.commandAt(centre(lang)), kCmdLanguage);
    EXPECT_LT(lang.rect.right, kMainDesignWidth);
}

TEST_F(WindowFixture, CheckBoxesKeepTheirSizeInWindowPixels) {
    // The same switch measured at this run's device-pixel ratio (1, or what the test entry
    // set with QT_SCALE_FACTOR) is as large in window pixels as designed: 14 design pixels
    // for the box at scale 1.0, give or take the rounding to logical pixels.
    CZT40Dlg main(*store);
    ASSERT_TRUE(main.setUp());
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    QCheckBox* box = main.verifySwitch();
    ASSERT_NE(box, nullptr);
    box->ensurePolished();
    const int boxHeightInWindowPixels = static_cast<int>(box->sizeHint().height() * ratio);
    EXPECT_NEAR(boxHeightInWindowPixels, 14 + 2 * 1, 2.0 * ratio + 1) << "ratio " << ratio;
}

TEST_F(WindowFixture, AnIgnoredMinimiseLeavesTheWindowOnScreen) {
    QWidget w;
    w.resize(100, 80);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
    minimiseWindow(&w);
    // The offscreen platform, like sway, keeps a minimised window on the screen.
    QCoreApplication::processEvents();
    if (!w.windowHandle()->isExposed())
        GTEST_SKIP() << "this platform takes minimised windows off the screen";
    EXPECT_TRUE(waitFor([&] { return !w.isMinimized(); }, kMinimiseAnswerMs + 2000));
    EXPECT_TRUE(w.isVisible());
}
