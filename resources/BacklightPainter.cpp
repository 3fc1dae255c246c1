#include "BacklightPainter.h"

#include "SkinPaintKit.h"

#include "app/config/ModelTable.h"
#include "app/windows/backlight/BacklightRecords.h"

#include <QPainter>

#include <vector>

using namespace skinkit;

namespace {

const QRgb kColourKey = qRgb(1, 3, 255);

// The caps fill their areas almost to the edge, so that the colour frame around an area
// lies snug against its key like the glow of a lit key.
const CapShape kLightCap{1, 5, QMarginsF(2, 2, 2, 5), 4};

// The dark slab, the title row with the brand and the model's name, and the keyboard's case.
void paintFrame(QPainter& p, QSize size, int deviceType, int dividerY) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBody(p, size, kColourKey, 18);
    paintTitleRow(p, size, QRect(24, 12, 200, 32), 20, dividerY);
    p.setPen(QColor(140, 146, 158));
    p.setFont(uiFont(13));
    p.drawText(QRect(140, 12, 300, 32), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdU16String(std::u16string(modelInfo(deviceType).name)));
    paintPlate(p, QRectF(97.5, 89.5, 1059, 321), 12, 1.5);
}

void paintKeys(QPainter& p, const std::vector<SkinButton>& records, const KeyColours& colours) {
    for (const SkinButton& b : records)
        if (b.hitArea() && b.key >= 1)
            paintKeyCap(p, toQRect(b.rect), b.key, QString::fromStdU16String(b.text("en-US")),
                        colours, kLightCap);
}

} // namespace

QRectF lightKeyFace(const QRect& keyArea) {
    return capFace(keyArea, kLightCap);
}

QImage paintBacklightWindow(int deviceType, SkinLook look) {
    std::vector<SkinButton> records(kBacklightRecordCount);
    fillBacklightRecords(records.data());
    const QSize size(kBacklightDesignWidth, kBacklightDesignHeight);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    paintFrame(p, size, deviceType, 62);
    // Keys look the same under the mouse: the window shows only their colour frames.
    paintKeys(p, records, keyColours(SkinLook::Checked));
    for (const SkinButton& b : records) {
        if (!b.hitArea() || b.key >= 1)
            continue;
        if (b.id == kLightClose)
            paintCloseMark(p, QRectF(toQRect(b.rect)).adjusted(-2, 0, 2, 0),
                           look == SkinLook::Hover);
        else
            paintButton(p, toQRect(b.rect), look);
    }
    return img;
}

QImage paintMultiColourWindow(int deviceType, SkinLook look) {
    std::vector<SkinButton> records(kMultiColourRecordCount);
    fillMultiColourRecords(records.data());
    const QSize size(kMultiColourDesignWidth, kMultiColourDesignHeight);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    // The divider runs behind the Set Color button under the title.
    paintFrame(p, size, deviceType, 63);
    // The second picture shows every key selected and every command under the mouse.
    const bool lit = look != SkinLook::Normal;
    paintKeys(p, records, lit ? pickedKeyColours() : keyColours(SkinLook::Checked));
    for (const SkinButton& b : records) {
        if (!b.hitArea() || b.key >= 1)
            continue;
        if (b.id == kMultiClose)
            paintCloseMark(p, QRectF(toQRect(b.rect)).adjusted(5, 6, -5, -6), lit);
        else
            paintButton(p, toQRect(b.rect), lit ? SkinLook::Hover : SkinLook::Normal);
    }
    return img;
}
