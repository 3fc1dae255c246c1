#include "VirtualKeyboardPainter.h"

#include "SkinPaintKit.h"

#include "app/shell/SkinButton.h"
#include "app/windows/virtualkeyboard/VirtualRecords.h"

#include <QPainter>
#include <QTransform>

#include <vector>

using namespace skinkit;

namespace {

// Every key of the picker can be picked, so the resting look is the bright one; a picked
// key glows orange.
KeyColours pickerKeyColours(SkinLook look) {
    switch (look) {
    case SkinLook::Normal:
        return keyColours(SkinLook::Checked);
    case SkinLook::Hover:
        return keyColours(SkinLook::Hover);
    case SkinLook::Checked:
        break;
    }
    return pickedKeyColours();
}

// Slim bezels, so that the legend gets most of the 34-pixel key.
const CapShape kPickerCap{0.5, 4, QMarginsF(1.5, 1, 1.5, 3.5), 3.5};

void paintPickerKey(QPainter& p, const QRect& r, const QString& legend, const KeyColours& c) {
    const QRectF face = paintCapBody(p, r, c, kPickerCap);
    drawLegend(p, layoutLegend(face.toRect(), legend, pickerLegendFont()), c.legend, true);
}

} // namespace

QFont pickerLegendFont() {
    // One size and weight on every key, as in the main window; a little condensed so the
    // names of the navigation block fit their small keys.
    QFont f = uiFont(10);
    f.setStretch(QFont::SemiCondensed);
    return f;
}

QRectF pickerKeyFace(const QRect& keyArea) {
    return capFace(keyArea, kPickerCap);
}

QImage paintVirtualKeyboard(SkinLook look) {
    std::vector<SkinButton> records(kVirtualRecordCount);
    fillVirtualRecords(records.data());
    const QSize size(kVirtualDesignWidth, kVirtualDesignHeight);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBody(p, size, qRgb(0, 0, 255), 16);

    paintTitleRow(p, size, QRect(24, 10, 200, 32), 18, 48);

    // The keyboard's case around the three blocks.
    paintPlate(p, QRectF(18.5, 55.5, 898, 240), 10, 1.2);
    paintTextBoxFrame(p, kVirtualPickBoxRect);

    for (const SkinButton& b : records) {
        if (!b.hitArea())
            continue;
        const QRect r = toQRect(b.rect);
        if (b.key >= 1)
            paintPickerKey(p, r, QString::fromStdU16String(b.text("en-US")),
                           pickerKeyColours(look));
        else if (b.id == kVirtualClose)
            paintCloseMark(p, QRectF(r), look == SkinLook::Hover);
        else
            paintButton(p, r, look);
    }
    return img;
}

namespace {

const QColor kTrack(20, 20, 20);

// One vertical cell of the skin in a look (0 normal, 1 hot, 2 pressed); horizontal cells
// are these turned on their side.
QImage scrollCell(int part, int row) {
    const int c = kScrollBarSkinCell;
    QImage img(c, c, QImage::Format_RGB32);
    img.fill(kTrack);
    QPainter p(&img);
    // The track: a groove down the middle, the same on every line so it tiles.
    auto groove = [&] { p.fillRect(QRect(c / 2 - 1, 0, 2, c), QColor(34, 37, 44)); };
    switch (part) {
    case 0:
    case 1: {
        if (row == 2)
            p.fillRect(QRect(1, 1, c - 2, c - 2), QColor(110, 52, 8));
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = row == 0 ? QColor(150, 156, 168) : row == 1 ? kOrange : Qt::white;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const qreal m = c / 2.0;
        QPolygonF tri;
        if (part == 0)
            tri << QPointF(m, 4.5) << QPointF(m - 4.5, 10) << QPointF(m + 4.5, 10);
        else
            tri << QPointF(m, 10.5) << QPointF(m - 4.5, 5) << QPointF(m + 4.5, 5);
        p.drawPolygon(tri);
        break;
    }
    case 2: {
        groove();
        // Rounded ends pixel by pixel inside the first and last 3 lines, so the lines
        // between are all alike and tile without seams.
        const QColor fill = row == 0 ? QColor(78, 85, 98) : row == 1 ? kOrange : QColor(200, 86, 0);
        const int inset[] = {5, 4, 3};
        for (int y = 0; y < c; ++y) {
            const int i = y < 3 ? inset[y] : (y >= c - 3 ? inset[c - 1 - y] : 3);
            p.fillRect(QRect(i, y, c - 2 * i, 1), fill);
        }
        break;
    }
    default:
        groove();
        break;
    }
    return img;
}

} // namespace

QImage paintScrollBarSkin() {
    const int c = kScrollBarSkinCell;
    QImage img(9 * c, 3 * c, QImage::Format_RGB32);
    img.fill(kTrack);
    QPainter p(&img);
    // Turned a quarter to the left, the up arrow points left and the down arrow right.
    const QTransform turn = QTransform().rotate(-90);
    for (int row = 0; row < 3; ++row) {
        for (int part = 0; part < 4; ++part) {
            const QImage v = scrollCell(part, row);
            p.drawImage(part * c, row * c, v);
            p.drawImage((4 + part) * c, row * c, v.transformed(turn));
        }
    }
    return img;
}
