// How the windows come onto the screen: a clean outline at every display scale, and the
// scale and sharpness on screens whose desktop scales by a device-pixel ratio.

#include "WindowTestSupport.h"

#include "app/shell/CSkinScrollBar.h"
#include "app/shell/SkinGeometry.h"
#include "app/windows/keyeditor/CZT40DialogKeyMapSettings.h"
#include "app/windows/main/CZT40Dlg.h"
#include "app/windows/main/MainRecords.h"
#include "app/windows/progress/CZT40DialogProgress.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// How strongly a pixel leans to the key colour: the key's strongest channel over the
// pixel's other channels. The skins' edges are grey, which leans by a few steps at most.
int keyTint(QRgb pixel, QRgb key) {
    const int c[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    const int k[3] = {qRed(key), qGreen(key), qBlue(key)};
    const int strongest = static_cast<int>(std::max_element(k, k + 3) - k);
    int others = 0;
    for (int i = 0; i < 3; ++i)
        if (i != strongest)
            others = std::max(others, c[i]);
    return c[strongest] - others;
}

// Pixels of the frame inside the window's outline and at most two pixels from it that
// lean towards the key colour.
int fringePixels(const QImage& frame, const QRegion& shape, QRgb key) {
    QImage inside(frame.size(), QImage::Format_Grayscale8);
    inside.fill(0);
    {
        QPainter p(&inside);
        p.setClipRegion(shape);
        p.fillRect(inside.rect(), Qt::white);
    }
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < inside.width() && y < inside.height() &&
               inside.constScanLine(y)[x] != 0;
    };
    int bad = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (!in(x, y))
                continue;
            bool nearEdge = false;
            for (int dy = -2; dy <= 2 && !nearEdge; ++dy)
                for (int dx = -2; dx <= 2 && !nearEdge; ++dx)
                    nearEdge = !in(x + dx, y + dy);
            if (nearEdge && keyTint(frame.pixel(x, y), key) > 40)
                ++bad;
        }
    }
    return bad;
}

} // namespace

TEST_F(WindowFixture, OutlineIsCleanAtEveryScale) {
    // Screen heights that give every scale of the table.
    for (int height : {1000, 1080, 2160, 2700, 3240, 3780, 4320, 4860, 5400}) {
        fakeDesktop->screenHeight = height;
        CZT40Dlg main(*store);
        ASSERT_TRUE(main.setUp());
        ASSERT_FLOAT_EQ(store->scale, scaleForScreenHeight(height));
        const QImage frame = main.renderFrame();
        ASSERT_EQ(frame.size(), main.windowPixelSize());
        EXPECT_EQ(fringePixels(frame, main.shape(), qRgb(0, 0, 255)), 0)
            << "main window at scale " << store->scale;

        CZT40DialogProgress progress(*store, &main);
        progress.mode = CZT40DialogProgress::kWaitForCancel;
        ASSERT_TRUE(progress.setUp());
        EXPECT_EQ(fringePixels(progress.renderFrame(), progress.shape(), qRgb(255, 0, 0)), 0)
            << "progress window at scale " << store->scale;

        CZT40DialogKeyMapSettings editor(*store, &main);
        editor.setUp();
        EXPECT_EQ(fringePixels(editor.renderFrame(), editor.shape(), qRgb(255, 0, 0)), 0)
            << "key editor at scale " << store->scale;
    }
}

TEST(DisplayScale, CountsTheScreenInDevicePixels) {
    struct Case {
        int logicalHeight;
        double ratio;
        float scale;
    };
    // A 2160-pixel screen is scale 2.0 however the desktop scales it.
    const Case cases[] = {{2160, 1.0, 2.0f}, {1080, 2.0, 2.0f}, {1440, 1.5, 2.0f},
                          {1080, 1.0, 1.5f}, {540, 2.0, 1.5f},  {1000, 1.0, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(scaleForScreenHeight(toDevicePixels(c.logicalHeight, c.ratio)), c.scale)
            << c.logicalHeight << " x " << c.ratio;
    // The real desktop reports the screen the same way.
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(Desktop().screenHeightInDevicePixels(),
              toDevicePixels(screen->geometry().height(), screen->devicePixelRatio()));
}

// Run by its own test entry with the desktop scaling by two (QT_SCALE_FACTOR=2).
TEST_F(WindowFixture, HiDpiWindowIsDrawnOneToOneInDevicePixels) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen->devicePixelRatio() != 2.0)
        GTEST_SKIP() << "needs a device-pixel ratio of 2";
    setDesktop(nullptr); // the real screen: 600 device pixels high, scale 1.0
    CZT40Dlg dlg(*store);
    ASSERT_TRUE(dlg.setUp());
    EXPECT_FLOAT_EQ(store->scale, scaleForScreenHeight(screen->geometry().height() * 2));
    // Half as large in Qt's logical pixels, exactly the picture in device pixels.
    EXPECT_EQ(dlg.windowPixelSize(), QSize(1240, 670));
    EXPECT_EQ(dlg.size(), QSize(620, 335));
    dlg.show();
    QCoreApplication::processEvents();
    const QImage shown = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), QSize(1240, 670));
    const QImage frame = dlg.renderFrame();
    EXPECT_EQ(shown.pixel(600, 300), frame.pixel(600, 300));
    EXPECT_EQ(shown.pixel(150, 190), frame.pixel(150, 190));
    // A click in logical pixels reaches the record under it in window pixels.
    const SkinButton& lang = *dlg.record(kCmdLanguage);
    const QPointF logical((lang.rect.left + lang.rect.right) / 4.0,
                          (lang.rect.top + lang.rect.bottom) / 4.0);
    QMouseEvent release(QEvent::MouseButtonRelease, logical, dlg.mapToGlobal(logical),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &release);
    EXPECT_EQ(store->language, "en-US");

    // The key editor's child controls follow the same pixels: an edit placed at
    // (485, 112) in window pixels lies at half that in Qt's, and a scroll bar one skin cell
    // thick in window pixels is half a cell thick in Qt's.
    CZT40DialogKeyMapSettings editor(*store, &dlg);
    editor.setUp();
    EXPECT_EQ(editor.windowPixelSize(), QSize(580, 370));
    EXPECT_EQ(editor.size(), QSize(290, 185));
    EXPECT_EQ(editor.cyclesEdit->geometry(), QRect(242, 56, 19, 9)); // 485..521, 112..130
    EXPECT_EQ(editor.libraryBar->width(), 15 / 2);
    editor.show();
    const QPointF ok = QPointF(centre(*editor.record(kEditorOk))) / 2.0;
    QMouseEvent okRelease(QEvent::MouseButtonRelease, ok, editor.mapToGlobal(ok), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&editor, &okRelease);
    editor.clickWaitEnded();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    dlg.hide();
}
