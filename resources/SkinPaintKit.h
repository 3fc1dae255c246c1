#pragma once

// The drawing pieces every window's skin is made of, so all windows share one look:
// the dark body cut out of the colour key, buttons, key caps, legends, plates, text-box
// frames and close marks.

#include "SkinPainter.h"

#include "app/shell/SkinButton.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRect>
#include <QRectF>
#include <QSize>

class QPainter;

namespace skinkit {

inline const QColor kOrange(255, 111, 0);
inline const QColor kText(216, 220, 227);

// The skin's face (an Arial-metric one) at a character height in pixels.
QFont uiFont(int px, bool bold = false);
QRect toQRect(const SkinRect& r);
// The window's body: a rounded dark slab; everything outside is the colour key.
void paintBody(QPainter& p, QSize size, QRgb key, int radius);
// The title row of a dialog: the brand, left-aligned in `brand` at brandPixels, and a
// divider across the body at dividerY. The window draws its title itself.
void paintTitleRow(QPainter& p, QSize size, const QRect& brand, int brandPixels, int dividerY);
// The body of the small dialogs (progress, firmware update): the slab cut out of their red
// colour key and the line under the title.
void paintDialogBody(QPainter& p, QSize size);
// A command button in one of the three looks.
void paintButton(QPainter& p, const QRect& r, SkinLook look);

struct KeyColours {
    QColor base;
    QColor top;
    QColor side;
    QColor border;
    QColor legend;
};
// The main window's key caps: unassigned, hovered, assigned.
KeyColours keyColours(SkinLook look);
// A picked or selected key: it glows orange.
KeyColours pickedKeyColours();

// A key cap's outline: the side inset into the key's rectangle, the face into the side.
// The defaults are the main window's keys.
struct CapShape {
    qreal outerInset = 2;
    qreal outerRadius = 5;
    QMarginsF faceInsets{2, 2, 2, 5};
    qreal faceRadius = 4;
};
QRectF capFace(const QRect& r, const CapShape& shape);
// Draws the side and the face with its gradient; returns the face.
QRectF paintCapBody(QPainter& p, const QRect& r, const KeyColours& c, const CapShape& shape);
// Sets a laid-out legend from the top left of its area, or centred in it.
void drawLegend(QPainter& p, const LegendLayout& l, const QColor& colour, bool centred);
// A key cap of a keyboard picture with its name from the top left of the face; the media
// keys (kFirstMediaKey..kLastMediaKey) show their symbols instead.
void paintKeyCap(QPainter& p, const QRect& r, int key, const QString& legend, const KeyColours& c,
                 const CapShape& shape);

// The keyboard's dark case behind its keys.
void paintPlate(QPainter& p, const QRectF& r, qreal radius, qreal penWidth);
// The frame around a read-only text box (the box itself is a control on top).
void paintTextBoxFrame(QPainter& p, const SkinRect& box);
// A close mark; hot adds the red hover plate.
void paintCloseMark(QPainter& p, const QRectF& r, bool hot);
// A progress bar's track; filled adds the bar's full fill (the picture the bar is copied
// from).
void paintProgressTrack(QPainter& p, const QRect& track, bool filled);

} // namespace skinkit
