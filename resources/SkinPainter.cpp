/*
 * Draws the shared skin pieces of the skinkit namespace and builds, from them, the main window and
 * progress window pictures in each look, the application icon and the legend layout of key caps.
 * Each window painter fills its record table into a vector, paints the dark body cut out of its
 * colour key, then walks the records with a hit area and picks a key cap, title button, layer
 * switch, close mark or command button for each. Every piece draws with whatever pen, brush and
 * font the previous call left on the shared QPainter, so each one sets its own before drawing.
 * paintBody leaves antialiasing switched on whatever it was before, while paintProgressTrack
 * restores the previous setting.
 */
#include "SkinPainter.h"

#include "SkinPaintKit.h"

#include "app/config/ModelTable.h"
#include "app/shell/SkinButton.h"
#include "app/windows/main/MainRecords.h"
#include "app/windows/progress/ProgressRecords.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace skinkit {

// The width is right minus left and the height bottom minus top, so edges {left 10, top 5, right
// 30, bottom 25} become QRect(10, 5, 20, 20).
QRect toQRect(const SkinRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QFont uiFont(int px, bool bold) {
    QFont f;
    QStringList faces;
    // The faces are handed over in table order as one family list, so later faces serve as
    // fallbacks for the first.
    for (const char* face : kSkinFontFaces)
        faces << QString::fromLatin1(face);
    f.setFamilies(faces);
    // A pixel size rather than a point size keeps the character height the same whatever the
    // display's resolution.
    f.setPixelSize(px);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The outline is drawn without smoothing so no blended pixels are left next to the key.
void paintBody(QPainter& p, QSize size, QRgb key, int radius) {
    // The whole image gets the key colour first, so the corners outside the rounded slab hold
    // exactly the key colour.
    p.fillRect(QRect(QPoint(0, 0), size), QColor(key));
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, size.width() - 4, size.height() - 4), radius, radius);
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(34, 37, 44));
    g.setColorAt(1, QColor(18, 20, 24));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(70, 76, 88), 1));
    p.drawPath(path);
    // Antialiasing is switched on here even if the caller had it off.
    p.setRenderHint(QPainter::Antialiasing, true);
}

void paintTitleRow(QPainter& p, QSize size, const QRect& brand, int brandPixels, int dividerY) {
    p.setPen(kOrange);
    p.setFont(uiFont(brandPixels, true));
    p.drawText(brand, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QORVANT"));
    p.setPen(QPen(QColor(52, 57, 66), 1));
    // The divider stops 16 px short of both edges of the picture.
    p.drawLine(16, dividerY, size.width() - 16, dividerY);
}

void paintDialogBody(QPainter& p, QSize size) {
    // The small dialogs use pure red as their key and a 14 px corner radius; their title line at y
    // 54 stops 14 px short of each side.
    paintBody(p, size, qRgb(255, 0, 0), 14);
    p.setPen(QPen(QColor(52, 57, 66), 1));
    p.drawLine(14, 54, size.width() - 14, 54);
}

void paintButton(QPainter& p, const QRect& r, SkinLook look) {
    // The 1.5 px inset keeps the 1.2 px border stroke inside r.
    QRectF rr = QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(rr.topLeft(), rr.bottomLeft());
    QColor border;
    switch (look) {
    case SkinLook::Normal:
        g.setColorAt(0, QColor(52, 57, 67));
        g.setColorAt(1, QColor(38, 42, 50));
        border = QColor(78, 85, 98);
        break;
    case SkinLook::Hover:
        g.setColorAt(0, QColor(74, 80, 93));
        g.setColorAt(1, QColor(54, 59, 70));
        border = kOrange;
        break;
    case SkinLook::Checked:
        g.setColorAt(0, QColor(120, 58, 10));
        g.setColorAt(1, QColor(84, 40, 6));
        border = kOrange;
        break;
    }
    p.setPen(QPen(border, 1.2));
    p.setBrush(g);
    p.drawRoundedRect(rr, 6, 6);
}

void drawLegend(QPainter& p, const LegendLayout& l, const QColor& colour, bool centred) {
    const QFontMetrics fm(l.font);
    p.setFont(l.font);
    p.setPen(colour);
    // The block's height is the line height times the line count; when centred, y = top + (area
    // height - block height) / 2, e.g. an area 40 high with two 15 px lines starts at top + 5.
    // Otherwise the lines start at the area's top.
    const int height = fm.height() * static_cast<int>(l.lines.size());
    int y = centred ? l.area.top() + (l.area.height() - height) / 2 : l.area.top();
    const int align = centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    for (const QString& line : l.lines) {
        p.drawText(QRect(l.area.left(), y, l.area.width(), fm.height()), align, line);
        y += fm.height();
    }
}

// The Checked case breaks out to the return after the switch, so any look outside the three cases
// also gets the assigned colours.
KeyColours keyColours(SkinLook look) {
    switch (look) {
    case SkinLook::Normal: // a key without an assignment on the shown layer
        return {QColor(28, 30, 35), QColor(36, 39, 45), QColor(16, 17, 20), QColor(46, 50, 58),
                QColor(120, 126, 138)};
    case SkinLook::Hover:
        return {QColor(58, 63, 74), QColor(76, 82, 96), QColor(30, 33, 39), kOrange,
                QColor(255, 255, 255)};
    case SkinLook::Checked: // assigned
        break;
    }
    return {QColor(44, 48, 56), QColor(58, 63, 73), QColor(22, 24, 28), QColor(92, 99, 113), kText};
}

KeyColours pickedKeyColours() {
    return {QColor(150, 70, 8), QColor(214, 104, 14), QColor(70, 32, 4), QColor(255, 170, 90),
            QColor(255, 255, 255)};
}

// The face is inset twice, by the outer inset and then by the face margins. With the defaults, a
// key at (0, 0, 60, 60) has its side at (2, 2, 56, 56) and its face at (4, 4, 52, 49); the larger
// bottom margin leaves the side showing as a lip below the face.
QRectF capFace(const QRect& r, const CapShape& shape) {
    const qreal o = shape.outerInset;
    const QMarginsF& m = shape.faceInsets;
    return QRectF(r).adjusted(o, o, -o, -o).adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

QRectF paintCapBody(QPainter& p, const QRect& r, const KeyColours& c, const CapShape& shape) {
    const qreal o = shape.outerInset;
    p.setPen(Qt::NoPen);
    p.setBrush(c.side);
    // The side is filled without an outline, then the face is drawn over it with a top-to-base
    // gradient and a 1 px border.
    p.drawRoundedRect(QRectF(r).adjusted(o, o, -o, -o), shape.outerRadius, shape.outerRadius);
    const QRectF face = capFace(r, shape);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    g.setColorAt(0, c.top);
    g.setColorAt(1, c.base);
    p.setBrush(g);
    p.setPen(QPen(c.border, 1));
    p.drawRoundedRect(face, shape.faceRadius, shape.faceRadius);
    return face;
}

void paintPlate(QPainter& p, const QRectF& r, qreal radius, qreal penWidth) {
    QPainterPath plate;
    plate.addRoundedRect(r, radius, radius);
    // The gradient runs in picture coordinates from the plate's top to its bottom, so it spans the
    // plate whatever its position.
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, QColor(14, 15, 18));
    g.setColorAt(1, QColor(8, 9, 11));
    p.fillPath(plate, g);
    p.setPen(QPen(QColor(56, 60, 70), penWidth));
    p.drawPath(plate);
}

void paintTextBoxFrame(QPainter& p, const SkinRect& box) {
    p.setPen(QPen(QColor(56, 60, 70), 1));
    p.setBrush(QColor(20, 20, 20));
    // The frame reaches 5.5 px beyond each edge of the box, 11 px wider and taller in all; the
    // half pixel places the 1 px pen on pixel centres.
    p.drawRoundedRect(
        QRectF(box.left - 5.5, box.top - 5.5, box.right - box.left + 11, box.bottom - box.top + 11),
        6, 6);
}

void paintProgressTrack(QPainter& p, const QRect& r, bool filled) {
    const QRectF track(r);
    p.setPen(QPen(QColor(60, 64, 74), 1));
    p.setBrush(QColor(12, 13, 16));
    // The outline sits 2.5 px outside the track, while the fill below covers exactly the track
    // rectangle.
    p.drawRoundedRect(track.adjusted(-2.5, -2.5, 2.5, 2.5), 5, 5);
    if (!filled)
        return;
    QLinearGradient g(track.topLeft(), track.bottomLeft());
    g.setColorAt(0, QColor(255, 150, 40));
    g.setColorAt(1, QColor(220, 90, 0));
    const bool smooth = p.testRenderHint(QPainter::Antialiasing);
    // The fill is drawn with hard edges, and the caller's antialiasing setting is put back
    // afterwards.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(track, g);
    p.setRenderHint(QPainter::Antialiasing, smooth);
}

void paintCloseMark(QPainter& p, const QRectF& c, bool hot) {
    if (hot) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawRoundedRect(c, 4, 4);
    }
    p.setPen(QPen(hot ? QColor(255, 255, 255) : QColor(180, 186, 198), 2));
    const QPointF m = c.center();
    // Each stroke of the mark runs 5 px either side of the centre of c.
    p.drawLine(m + QPointF(-5, -5), m + QPointF(5, 5));
    p.drawLine(m + QPointF(-5, 5), m + QPointF(5, -5));
}

namespace {

// The media keys carry the symbols printed on real keyboards: their names do not fit a
// standard key at a readable size.
bool paintMediaSymbol(QPainter& p, const QRectF& face, int key, const QColor& colour) {
    // Returning false lets paintKeyCap set the key's name as text instead.
    if (key < kFirstMediaKey || key > kLastMediaKey)
        return false;
    // The symbol is centred 1 px above the face's centre and is h = 11 px tall; a triangle is 0.8
    // h = 8.8 px wide and a bar 2.5 px wide.
    const QPointF c = face.center() + QPointF(0, -1);
    const qreal h = 11;
    auto triangle = [&](qreal x, bool right) {
        QPolygonF t;
        if (right)
            t << QPointF(x, c.y() - h / 2) << QPointF(x + h * 0.8, c.y())
              << QPointF(x, c.y() + h / 2);
        else
            t << QPointF(x + h * 0.8, c.y() - h / 2) << QPointF(x, c.y())
              << QPointF(x + h * 0.8, c.y() + h / 2);
        p.drawPolygon(t);
    };
    auto bar = [&](qreal x, qreal w = 2.5) { p.drawRect(QRectF(x, c.y() - h / 2, w, h)); };
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (key - kFirstMediaKey) {
    case 0: // PlayPause
        // Play's triangle spans c.x - 9 to c.x - 0.2, then the pause bars start at c.x + 2 and c.x
        // + 6, so the group ends at c.x + 8.5.
        triangle(c.x() - 9, true);
        bar(c.x() + 2);
        bar(c.x() + 6);
        break;
    case 1: // PreviousTrack
        bar(c.x() - 10);
        triangle(c.x() - 7.5, false);
        triangle(c.x() + 0.5, false);
        break;
    case 2: // NextTrack
        triangle(c.x() - 9.5, true);
        triangle(c.x() - 1.5, true);
        bar(c.x() + 7.5);
        break;
    // Every offset past 2 within the media range draws the square.
    default: // Stop
        p.drawRect(QRectF(c.x() - h / 2, c.y() - h / 2, h, h));
        break;
    }
    return true;
}

} // namespace

void paintKeyCap(QPainter& p, const QRect& r, int key, const QString& legend, const KeyColours& c,
                 const CapShape& shape) {
    const QRectF face = paintCapBody(p, r, c, shape);
    // The face returned by paintCapBody is where both the symbol and the legend are placed.
    if (!paintMediaSymbol(p, face, key, c.legend))
        drawLegend(p, layoutLegend(face.toRect(), legend), c.legend, false);
}

} // namespace skinkit

namespace {

using namespace skinkit;

void paintTitleButton(QPainter& p, const QRect& r, int id, SkinLook look) {
    // The button's area shrinks 1 px at each side and 3 px at top and bottom.
    const QRectF c = QRectF(r).adjusted(1, 3, -1, -3);
    if (id == kCmdExit) {
        paintCloseMark(p, c, look == SkinLook::Hover);
        return;
    }
    // Outside Hover the plate colour has zero alpha, so no plate shows.
    QColor bg = look == SkinLook::Hover ? QColor(70, 76, 88) : QColor(0, 0, 0, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(c, 4, 4);
    p.setPen(QPen(look == SkinLook::Hover ? QColor(255, 255, 255) : QColor(180, 186, 198), 2));
    const QPointF m = c.center();
    // Hide draws a 12 px bar 5 px below the centre; any other id besides Exit draws a question
    // mark.
    if (id == kCmdHide) {
        p.drawLine(m + QPointF(-6, 5), m + QPointF(6, 5));
    } else {
        p.setFont(uiFont(16, true));
        p.drawText(c, Qt::AlignCenter, QStringLiteral("?"));
    }
}

void paintLayerSwitch(QPainter& p, const QRect& r, SkinLook look) {
    // A rocker: knob left for the top layer, right (green) for the Fn layer.
    const QRectF track(r.left() + 4, r.center().y() - 10, r.width() - 8, 20);
    // The track is 20 px high around r's vertical centre and inset 4 px on each side, and a radius
    // of 10 makes its ends round. The 16 px knob keeps a 2 px margin: for r 60 wide the track is
    // 52 wide and the knob's left edge sits at track left + 2 or track right - 18.
    const bool fn = look == SkinLook::Checked;
    p.setPen(QPen(look == SkinLook::Hover ? kOrange : QColor(78, 85, 98), 1.2));
    p.setBrush(fn ? QColor(0, 120, 40) : QColor(40, 44, 52));
    p.drawRoundedRect(track, 10, 10);
    const qreal d = 16;
    const qreal x = fn ? track.right() - d - 2 : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(fn ? QColor(0, 255, 0) : QColor(210, 214, 222));
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

} // namespace

QImage paintMainWindow(int deviceType, SkinLook look) {
    // The vector is sized to the record count before fillMainRecords writes into its buffer for
    // the model.
    std::vector<SkinButton> records(kMainRecordCount);
    fillMainRecords(records.data(), deviceType);
    const QSize size(kMainDesignWidth, kMainDesignHeight);
    // The format has no alpha channel; outside the body the blue colour key takes the place of
    // transparency.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBody(p, size, qRgb(0, 0, 255), 18);

    // Brand and model in the title row.
    paintTitleRow(p, size, QRect(24, 16, 300, 34), 24, 66);
    p.setPen(QColor(140, 146, 158));
    p.setFont(uiFont(13));
    // The model's name comes from modelInfo as UTF-16 text.
    p.drawText(QRect(170, 16, 400, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdU16String(std::u16string(modelInfo(deviceType).name)));

    // The keyboard's case.
    paintPlate(p, QRectF(108, 152, 1060, 324), 12, 1.5);
    paintTextBoxFrame(p, kStatsBoxRect);

    // Brand panel beside the statistics.
    p.setPen(QColor(62, 66, 76));
    p.setFont(uiFont(34, true));
    p.drawText(QRect(975, 540, 250, 50), Qt::AlignCenter, QStringLiteral("QORVANT"));
    p.setFont(uiFont(12));
    p.setPen(QColor(100, 106, 118));
    p.drawText(QRect(975, 588, 250, 20), Qt::AlignCenter,
               QStringLiteral("108-key keyboard programming"));

    // Colour legend: a swatch before each caption, in the colours of the assignment marks.
    const QColor marks[] = {QColor(255, 255, 0), QColor(0, 255, 0),   QColor(128, 128, 0),
                            QColor(255, 0, 255), QColor(10, 10, 255), QColor(0, 255, 255),
                            QColor(255, 0, 0)};
    for (const SkinButton& b : records) {
        // Labels with ids 55 to 61 are the seven captions, and b.id - 55 picks their colour: a 12
        // px swatch 16 px left of the caption and 3 px below its top.
        if (b.isLabel && b.id >= 55 && b.id <= 61) {
            p.setPen(Qt::NoPen);
            p.setBrush(marks[b.id - 55]);
            p.drawRoundedRect(QRectF(b.rect.left - 16, b.rect.top + 3, 12, 12), 2, 2);
        }
    }

    for (const SkinButton& b : records) {
        // Records without a hit area get no picture here besides the swatches above.
        if (!b.hitArea())
            continue;
        const QRect r = toQRect(b.rect);
        // A record with a key number of 1 or more is a key cap, labelled with its en-US text;
        // every key takes the same look, so each picture shows all keys in one state.
        if (b.key >= 1) {
            paintKeyCap(p, r, b.key, QString::fromStdU16String(b.text("en-US")), keyColours(look),
                        CapShape{});
        } else if (b.id == kCmdHelp || b.id == kCmdHide || b.id == kCmdExit) {
            paintTitleButton(p, r, b.id, look);
        } else if (b.id == kCmdLayer) {
            paintLayerSwitch(p, r, look);
        } else {
            paintButton(p, r, look);
        }
    }
    return img;
}

QImage paintProgressWindow(SkinLook look) {
    std::vector<SkinButton> records(kProgressRecordCount);
    fillProgressRecords(records.data());
    const QSize size(kProgressDesignWidth, kProgressDesignHeight);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paintDialogBody(p, size);

    // The bar's track; the checked picture holds the full fill.
    paintProgressTrack(
        p, QRect(kProgressBarLeft, kProgressBarTop, kProgressBarWidth, kProgressBarHeight),
        look == SkinLook::Checked);
    for (const SkinButton& b : records) {
        if (!b.hitArea())
            continue;
        const QRect r = toQRect(b.rect);
        if (b.id == kProgressClose) {
            // The close mark's area is trimmed 7 px at top and bottom.
            paintCloseMark(p, QRectF(r).adjusted(0, 7, 0, -7), look == SkinLook::Hover);
        } else {
            paintButton(p, r, look);
        }
    }
    return img;
}

QImage paintAppIcon(int size) {
    // Unlike the skin pictures, the icon keeps an alpha channel and starts fully transparent.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is drawn on a 64-unit grid scaled by size / 64, so a 64 px icon is drawn at scale
    // 1.
    const qreal s = size / 64.0;
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 30, 36));
    p.drawRoundedRect(QRectF(2, 10, 60, 44), 8, 8);
    p.setBrush(QColor(70, 76, 88));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
            p.drawRoundedRect(QRectF(7 + col * 8.6, 16 + row * 9, 7, 7), 1.5, 1.5);
    p.setBrush(QColor(255, 111, 0));
    p.drawRoundedRect(QRectF(16, 43, 32, 6), 2, 2);
    return img;
}

// The default cap shape makes this the same face that paintMainWindow's key caps use.
QRectF keyFace(const QRect& keyArea) {
    return capFace(keyArea, CapShape{});
}

LegendLayout layoutLegend(const QRect& face, const QString& text) {
    return layoutLegend(face, text, uiFont(kLegendPixels));
}

LegendLayout layoutLegend(const QRect& face, const QString& text, const QFont& font) {
    LegendLayout l;
    // The legend's area is inset 1 px inside the face.
    l.area = face.adjusted(1, 1, -1, -1);
    // One size and one weight on every key, as on a printed keyboard. Long names go on two
    // lines: at a space, or before the last capitalised word of a joined name ("PgDown",
    // "ScrollLock", "KPEnter").
    l.font = font;
    QStringList split;
    if (text.contains(QLatin1Char(' '))) {
        split = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    } else {
        // The scan runs from the second-to-last character down to index 1, so the last capital
        // followed by a lower-case letter wins: "KPEnter" splits at index 2 into "KP" and "Enter".
        // A capital at index 0 never splits, so "Esc" stays on one line.
        for (int i = text.size() - 2; i > 0; --i) {
            if (text[i].isUpper() && text[i + 1].isLower()) {
                split = QStringList{text.left(i), text.mid(i)};
                break;
            }
        }
    }
    const QFontMetrics fm(l.font);
    // The whole name is tried first, then the split. The first that fits both the area's width and
    // height is kept; if neither fits, the last one tried stays in the layout with fits false.
    for (const QStringList& lines : {QStringList{text}, split}) {
        if (lines.isEmpty())
            continue;
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        l.lines = lines;
        l.fits = widest <= l.area.width() && fm.height() * lines.size() <= l.area.height();
        if (l.fits)
            break;
    }
    return l;
}
