/*
 * Draws the key editor window's skin pictures, one per category, model and look, and supplies the
 * code symbols that paintCodeSymbol also gives to other painters. paintKeyEditor paints the body,
 * title row and page box, then the category's own frame. It then hands each hit-area record of
 * that category to paintRecord, which picks a drawing from the record's id: tab, close mark, radio
 * dot, record button, list row, code tile or plain button. Symbol maps a 24 x 24 grid onto a
 * rectangle and holds the painter's saved state for one symbol, so every symbol's coordinates, pen
 * widths and font sizes are grid units.
 */
#include "KeyEditorPainter.h"

#include "SkinPaintKit.h"

#include "app/windows/keyeditor/KeyEditorRecords.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <vector>

using namespace skinkit;

namespace {

const QColor kPanelFill(22, 24, 29);
const QColor kPanelLine(56, 60, 70);
const QColor kDivider(44, 48, 56);

// --- symbols, drawn on a 24 x 24 grid ---

class Symbol {
public:
    // Fits a square of the smaller side, centred in r, and scales the grid onto it; r = (0, 0, 48,
    // 30) gives side 30, origin (9, 0) and scale 1.25. The save here pairs with the restore in the
    // destructor, so every transform, pen and brush set while drawing is undone when s goes out of
    // scope.
    Symbol(QPainter& painter, const QRectF& r, const QColor& ink) : p(painter), colour(ink) {
        p.save();
        const qreal side = std::min(r.width(), r.height());
        p.translate(r.center().x() - side / 2, r.center().y() - side / 2);
        p.scale(side / 24.0, side / 24.0);
        p.setRenderHint(QPainter::Antialiasing);
        // Starts in outline mode, so a symbol that only calls line or arc draws strokes.
        stroke();
    }
    ~Symbol() { p.restore(); }
    // A copy would call restore twice for one save.
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;

    // stroke and fill set the mode that later calls keep using until the next switch; helpers that
    // need a mode set it themselves and leave it in place for the caller.
    void stroke(qreal width = 1.8) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    void fill() {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) {
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void poly(std::initializer_list<QPointF> pts, bool closed) {
        const QPolygonF poly(pts);
        if (closed)
            p.drawPolygon(poly);
        else
            p.drawPolyline(poly);
    }
    void circle(qreal cx, qreal cy, qreal r) { p.drawEllipse(QPointF(cx, cy), r, r); }
    void ellipse(qreal cx, qreal cy, qreal rx, qreal ry) { p.drawEllipse(QPointF(cx, cy), rx, ry); }
    void rect(qreal x1, qreal y1, qreal x2, qreal y2, qreal radius = 0) {
        p.drawRoundedRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)), radius, radius);
    }
    void arc(qreal cx, qreal cy, qreal r, qreal startDeg, qreal spanDeg) {
        // QPainter takes arc angles in sixteenths of a degree, counter-clockwise from three
        // o'clock, so 60 becomes 960; fractions are truncated.
        p.drawArc(QRectF(cx - r, cy - r, 2 * r, 2 * r), static_cast<int>(startDeg * 16),
                  static_cast<int>(spanDeg * 16));
    }
    // Sets a plain pen in colour, without round caps, so a line drawn after text should set stroke
    // first.
    void text(const QRectF& box, const QString& t, int px, bool bold = true) {
        p.setPen(colour);
        p.setFont(uiFont(px, bold));
        p.drawText(box, Qt::AlignCenter, t);
    }
    void plus(qreal cx, qreal cy, qreal half = 3) {
        // Always uses width 2, which stays in effect after the call.
        stroke(2);
        line(cx - half, cy, cx + half, cy);
        line(cx, cy - half, cx, cy + half);
    }
    void minus(qreal cx, qreal cy, qreal half = 3) {
        stroke(2);
        line(cx - half, cy, cx + half, cy);
    }

    // Pieces several symbols share.
    void speaker(qreal dx) {
        fill();
        // dx shifts the whole speaker sideways; the polygon is filled.
        poly(
            {{dx + 2, 9}, {dx + 6, 9}, {dx + 11, 4.5}, {dx + 11, 19.5}, {dx + 6, 15}, {dx + 2, 15}},
            true);
    }
    void playTriangle(qreal x, qreal top, qreal h) {
        fill();
        // The triangle is three quarters as wide as it is tall: top 6 and h 12 at x 2.5 put the
        // tip at (11.5, 12).
        poly({{x, top}, {x + h * 0.75, top + h / 2}, {x, top + h}}, true);
    }
    void reverseTriangle(qreal x, qreal top, qreal h) {
        fill();
        poly({{x + h * 0.75, top}, {x, top + h / 2}, {x + h * 0.75, top + h}}, true);
    }
    void padlock(qreal x, qreal y) { // body 8 x 6 with its top-left corner at (x, y)
        stroke(1.6);
        // The upper half-circle forms the shackle, and short legs join it to the filled body
        // below.
        arc(x + 4, y, 2.6, 0, 180);
        line(x + 1.4, y, x + 1.4, y + 0.5);
        line(x + 6.6, y, x + 6.6, y + 0.5);
        fill();
        rect(x, y, x + 8, y + 6.5, 1);
    }
    void windowsLogo(qreal x, qreal y, qreal size) {
        fill();
        // Each quarter is 0.6 short of half the size, leaving a gap of 1.2 between panes; size 8
        // gives squares of 3.4.
        const qreal h = size / 2 - 0.6;
        rect(x, y, x + h, y + h);
        rect(x + size - h, y, x + size, y + h);
        rect(x, y + size - h, x + h, y + size);
        rect(x + size - h, y + size - h, x + size, y + size);
    }
    void keyboard(qreal x1, qreal y1, qreal x2, qreal y2) {
        stroke(1.6);
        rect(x1, y1, x2, y2, 1.5);
        fill();
        const qreal w = x2 - x1;
        for (int i = 0; i < 4; ++i)
            rect(x1 + 2 + i * (w - 4) / 4, y1 + 2.2, x1 + 2 + i * (w - 4) / 4 + 1.8, y1 + 3.8);
        rect(x1 + 3.5, y2 - 3.2, x2 - 3.5, y2 - 1.8);
    }
    void wave(qreal x1, qreal x2, qreal cy, qreal amplitude, qreal periods) {
        stroke(1.9);
        QPainterPath path;
        // 40 straight segments approximate the sine; y is subtracted because screen y grows
        // downward. periods 1.5 draws one and a half cycles between x1 and x2, starting at cy.
        const int steps = 40;
        for (int i = 0; i <= steps; ++i) {
            const qreal t = static_cast<qreal>(i) / steps;
            const QPointF pt(x1 + (x2 - x1) * t, cy - amplitude * std::sin(t * periods * 2 * M_PI));
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.drawPath(path);
    }
    void sun(qreal cx, qreal cy, qreal r, qreal rays) {
        stroke(1.6);
        circle(cx, cy, r);
        // Eight rays 45 degrees apart, each starting 1.8 outside the circle and running for rays
        // units.
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            line(cx + (r + 1.8) * std::cos(a), cy + (r + 1.8) * std::sin(a),
                 cx + (r + 1.8 + rays) * std::cos(a), cy + (r + 1.8 + rays) * std::sin(a));
        }
    }
    void star(qreal cx, qreal cy, qreal r) {
        fill();
        QPolygonF s;
        // Ten points alternate between the outer radius and 0.45 of it, 36 degrees apart, starting
        // straight up at -90 degrees.
        for (int i = 0; i < 10; ++i) {
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const qreal rr = i % 2 ? r * 0.45 : r;
            s << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
        }
        p.drawPolygon(s);
    }
    void bluetooth(const QString& digit) {
        stroke(1.8);
        // An open polyline forms the rune; the digit sits to its right in a 15-unit font.
        poly({{2, 7.5}, {11, 15.5}, {6.5, 20}, {6.5, 4}, {11, 8.5}, {2, 16.5}}, false);
        text(QRectF(11.5, 5, 12.5, 17), digit, 15);
    }
    void screenWith(bool play) {
        stroke(1.6);
        rect(2, 4, 22, 20, 3);
        for (qreal x : {5.0, 19.0})
            for (qreal y : {7.0, 17.0}) {
                fill();
                circle(x, y, 0.9);
            }
        // play draws a triangle on the screen, otherwise a filled square.
        if (play) {
            playTriangle(9.5, 7.5, 9);
        } else {
            fill();
            rect(8.5, 8.5, 15.5, 15.5);
        }
    }

private:
    QPainter& p;
    QColor colour;
};

} // namespace

// Draws the symbol of a hardware code into r in ink and returns true; any code without a case
// draws nothing and returns false. Cases that call painter directly still draw in grid units,
// because s's transform is in force until return.
bool paintCodeSymbol(QPainter& painter, const QRectF& r, int code, const QColor& ink) {
    Symbol s(painter, r, ink);
    switch (code) {
    // --- multimedia ---
    case 115: // Media Select: two beamed notes
        s.stroke(1.8);
        s.line(9, 17, 9, 6);
        s.line(19, 15, 19, 4);
        s.stroke(3);
        s.line(9, 5.5, 19, 3.5);
        s.fill();
        s.ellipse(6.6, 17.2, 3, 2.4);
        s.ellipse(16.6, 15.2, 3, 2.4);
        return true;
    case 111: // Play/Pause
        s.playTriangle(2.5, 6, 12);
        s.rect(14, 6, 16.6, 18);
        s.rect(19, 6, 21.6, 18);
        return true;
    case 110: // Stop
        s.fill();
        s.rect(6, 6, 18, 18, 1);
        return true;
    case 108: // Next Track
        s.playTriangle(2.5, 6, 12);
        s.playTriangle(10.5, 6, 12);
        s.rect(19, 6, 21.6, 18);
        return true;
    case 109: // Previous Track
        s.fill();
        s.rect(2.4, 6, 5, 18);
        s.reverseTriangle(5.5, 6, 12);
        s.reverseTriangle(13.5, 6, 12);
        return true;
    case 114: // Volume Down
        s.speaker(0);
        s.minus(18.5, 12);
        return true;
    case 113: // Volume Up
        s.speaker(0);
        s.plus(18.5, 12);
        return true;
    case 112: // Mute
        s.speaker(0);
        s.stroke(2);
        s.line(15, 9, 21, 15);
        s.line(15, 15, 21, 9);
        return true;
    case 121: // WWW Back
    case 122: // WWW Forward
        s.stroke(1.6);
        s.circle(12, 12, 10);
        s.stroke(2.2);
        if (code == 121) {
            s.line(7, 12, 17, 12);
            s.poly({{11, 8}, {7, 12}, {11, 16}}, false);
        } else {
            s.line(7, 12, 17, 12);
            s.poly({{13, 8}, {17, 12}, {13, 16}}, false);
        }
        return true;
    case 123: { // WWW Stop: a stop sign with a cross
        s.stroke(1.6);
        QPolygonF oct;
        for (int i = 0; i < 8; ++i) {
            // Starting at pi / 8 turns the octagon so flat edges face up, down and sideways.
            const qreal a = M_PI / 8 + i * M_PI / 4;
            oct << QPointF(12 + 10 * std::cos(a), 12 + 10 * std::sin(a));
        }
        painter.drawPolygon(oct);
        s.stroke(2.2);
        s.line(8.5, 8.5, 15.5, 15.5);
        s.line(8.5, 15.5, 15.5, 8.5);
        return true;
    }
    case 124: // WWW Refresh
        s.stroke(2.2);
        // The 290-degree span leaves a gap at the upper right, where the filled arrowhead sits.
        s.arc(12, 12, 8, 60, 290);
        s.fill();
        s.poly({{16.5, 1.8}, {17.5, 9.6}, {10.6, 6.6}}, true);
        return true;
    case 125: // WWW Favorites
        s.star(12, 12.8, 10);
        return true;
    case 119: // WWW Search
        s.stroke(2);
        s.circle(10, 10, 6.2);
        s.stroke(3.2);
        s.line(14.8, 14.8, 20.5, 20.5);
        return true;
    case 116: // E-mail
        s.stroke(1.7);
        s.rect(2.5, 5.5, 21.5, 18.5, 1.5);
        s.poly({{3, 6.5}, {12, 13}, {21, 6.5}}, false);
        return true;
    case 120: // WWW Home
        s.stroke(1.8);
        s.poly({{2.5, 12}, {12, 3.5}, {21.5, 12}}, false);
        s.poly({{5.5, 10}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 10}}, false);
        s.fill();
        s.rect(10, 14, 14, 20.5);
        return true;
    case 118: // My Computer
        s.stroke(1.7);
        s.rect(2.5, 3.5, 21.5, 16, 1.5);
        s.line(12, 16, 12, 19.5);
        s.line(7.5, 20.5, 16.5, 20.5);
        return true;
    case 117: // Calculator
        s.stroke(1.6);
        s.rect(5.5, 2.5, 18.5, 21.5, 2);
        s.fill();
        s.rect(8, 5, 16, 9);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                s.rect(8 + col * 3, 11.5 + row * 3.2, 10 + col * 3, 13.5 + row * 3.2);
        return true;

    // --- keyboard functions ---
    case 170:
    case 169:
    case 168: // Bluetooth device 3, 2, 1
        // The digit is 171 - code: 168 shows 3, 169 shows 2, 170 shows 1.
        s.bluetooth(QString::number(171 - code));
        return true;
    case 167: // Wired/wireless
        s.stroke(1.6);
        s.rect(2, 9, 7.5, 16, 1);
        s.line(7.5, 10.8, 10, 10.8);
        s.line(7.5, 14.2, 10, 14.2);
        s.line(4.75, 16, 4.75, 21);
        // Three arcs of 90 degrees starting at 45, all centred on the dot, fan upward from it.
        for (qreal radius : {3.0, 6.0, 9.0})
            s.arc(17, 17.5, radius, 45, 90);
        s.fill();
        s.circle(17, 17.5, 1.2);
        return true;
    case 151: // Adjust Trigger Point: a key's travel
        s.stroke(1.6);
        s.rect(6, 2.5, 18, 9.5, 2);
        s.stroke(1.8);
        s.line(12, 12, 12, 21);
        s.poly({{9.5, 18.5}, {12, 21}, {14.5, 18.5}}, false);
        s.stroke(1.3);
        s.line(3, 15.5, 8, 15.5);
        s.line(16, 15.5, 21, 15.5);
        return true;
    case 171: { // Game mode: a gamepad
        s.stroke(1.6);
        QPainterPath pad;
        pad.moveTo(6, 7);
        pad.lineTo(18, 7);
        pad.cubicTo(22, 7, 23.5, 18, 20.5, 19);
        pad.cubicTo(18.5, 19.8, 16.5, 15.5, 15, 15.5);
        pad.lineTo(9, 15.5);
        pad.cubicTo(7.5, 15.5, 5.5, 19.8, 3.5, 19);
        pad.cubicTo(0.5, 18, 2, 7, 6, 7);
        painter.drawPath(pad);
        s.stroke(1.5);
        s.line(5, 11, 9, 11);
        s.line(7, 9, 7, 13);
        s.fill();
        s.circle(16, 10, 1.2);
        s.circle(18.5, 12.5, 1.2);
        return true;
    }
    case 172: { // ECO: a leaf
        s.fill();
        QPainterPath leaf;
        leaf.moveTo(4, 20);
        leaf.cubicTo(3, 9, 11, 3, 21, 3);
        leaf.cubicTo(21, 13, 15, 21, 4, 20);
        painter.drawPath(leaf);
        // fill left the painter with no pen, so this dark pen is set directly and the next line
        // draws with it, not in ink.
        painter.setPen(QPen(QColor(20, 20, 20), 1.4, Qt::SolidLine, Qt::RoundCap));
        s.line(5, 19, 15, 9);
        return true;
    }
    case 155: // Win/Mac exchange: the two system keys
        s.windowsLogo(1.5, 8, 8);
        s.stroke(1.3);
        s.line(11, 19, 13, 5);
        s.stroke(1.3);
        for (qreal cx : {16.0, 21.0})
            for (qreal cy : {9.5, 14.5})
                s.circle(cx, cy, 1.7);
        s.line(16, 11.2, 16, 12.8);
        s.line(21, 11.2, 21, 12.8);
        s.line(17.7, 9.5, 19.3, 9.5);
        s.line(17.7, 14.5, 19.3, 14.5);
        return true;
    case 153: // Win Lock
        s.windowsLogo(2, 3.5, 11);
        s.padlock(13.5, 14);
        return true;
    case 154: // Fn Lock
        s.text(QRectF(0, 2, 15, 12), QStringLiteral("Fn"), 11);
        s.padlock(13.5, 14);
        return true;
    case 150: // Keyboard Lock
        s.keyboard(1.5, 3.5, 17, 12.5);
        s.padlock(13.5, 14);
        return true;
    case 174: // Key Repeat Rate: a gauge
        s.stroke(1.7);
        s.arc(12, 15, 9.5, -20, 220);
        s.stroke(1.2);
        for (int i = 0; i <= 4; ++i) {
            // Five ticks from 200 down to -20 degrees in 55-degree steps, the same range as the
            // arc from -20 spanning 220; y is subtracted so angles turn the usual way on screen.
            const qreal a = (200 - i * 55) * M_PI / 180;
            s.line(12 + 7 * std::cos(a), 15 - 7 * std::sin(a), 12 + 8.5 * std::cos(a),
                   15 - 8.5 * std::sin(a));
        }
        s.stroke(2);
        s.line(12, 15, 17.5, 9);
        s.fill();
        s.circle(12, 15, 1.8);
        return true;
    case 175: // Key Response Delay: a stopwatch
        s.stroke(1.7);
        s.circle(12, 13.5, 8);
        s.line(12, 2.8, 12, 5.5);
        s.line(9.5, 2.5, 14.5, 2.5);
        s.line(18.5, 6.5, 20, 5);
        s.stroke(1.8);
        s.line(12, 13.5, 12, 8.5);
        s.line(12, 13.5, 15.5, 15.5);
        return true;
    case 156: // FN key
        s.stroke(1.6);
        s.rect(2.5, 4.5, 21.5, 19.5, 3);
        s.text(QRectF(2.5, 5, 19, 14), QStringLiteral("FN"), 10);
        return true;
    case 159: { // Programmable Keyboard: a gear
        s.fill();
        for (int i = 0; i < 8; ++i) {
            // Each tooth gets its own save, rotate about the centre and restore, so rotations do
            // not add up; the tooth spans 10.5 to 5.5 units above the centre.
            painter.save();
            painter.translate(12, 12);
            painter.rotate(i * 45);
            painter.drawRoundedRect(QRectF(-2, -10.5, 4, 5), 0.8, 0.8);
            painter.restore();
        }
        // A thick ring is drawn over the teeth's inner ends, then a filled hub.
        s.stroke(3.2);
        s.circle(12, 12, 5.8);
        s.fill();
        s.circle(12, 12, 1.6);
        return true;
    }
    case 152: // Caps/Ctrl exchange
        s.stroke(1.5);
        s.poly({{6, 2.5}, {10.5, 7.5}, {8, 7.5}, {8, 10.5}, {4, 10.5}, {4, 7.5}, {1.5, 7.5}}, true);
        s.line(4, 12.5, 8, 12.5);
        s.stroke(2);
        s.poly({{14.5, 9}, {18, 4}, {21.5, 9}}, false);
        s.stroke(1.5);
        s.line(4, 17, 20, 17);
        s.poly({{17, 14.5}, {20, 17}, {17, 19.5}}, false);
        s.line(4, 21, 20, 21);
        s.poly({{7, 18.5}, {4, 21}, {7, 23.5}}, false);
        return true;

    // --- backlight ---
    case 135: // Backlight switch: a lit bulb
        s.stroke(1.6);
        s.arc(12, 10, 6, -40, 260);
        s.line(9.5, 15, 9.5, 17);
        s.line(14.5, 15, 14.5, 17);
        s.line(9.5, 17.5, 14.5, 17.5);
        s.line(10, 20, 14, 20);
        s.stroke(1.3);
        s.line(3, 10, 4.5, 10);
        s.line(19.5, 10, 21, 10);
        s.line(5.5, 3.5, 6.6, 4.6);
        s.line(18.5, 3.5, 17.4, 4.6);
        return true;
    case 136: // Backlight Macro (own colours): a brush
        s.stroke(3);
        s.line(13, 11, 20.5, 3.5);
        s.fill();
        s.poly({{10.5, 11}, {13, 13.5}, {11, 18}, {4, 20.5}, {6, 14}}, true);
        return true;
    case 137: // Demonstrate
        s.screenWith(true);
        return true;
    case 140: // Demo Stop
        s.screenWith(false);
        return true;
    case 138: // Star shower
        s.stroke(1.2);
        s.line(7, 15, 14, 4);
        s.line(14, 20, 21, 9);
        s.line(3, 8, 7, 2);
        s.star(6.5, 16, 4);
        s.star(13.5, 20.5, 3.2);
        s.star(3.5, 8.5, 2.5);
        return true;
    case 139: // Riffle
        s.fill();
        s.circle(12, 12, 2.2);
        s.stroke(1.7);
        s.circle(12, 12, 6);
        s.stroke(1.3);
        s.circle(12, 12, 10);
        return true;
    case 141: // Breathe
        s.wave(2, 22, 13, 5, 1.5);
        return true;
    case 142: // Breathe frequency down: a slower wave
        s.wave(1, 15, 12, 5, 1);
        s.minus(20, 12, 2.8);
        return true;
    case 143: // Breathe frequency up: a faster wave
        s.wave(1, 15, 12, 5, 2);
        s.plus(20, 12, 2.8);
        return true;
    case 144: // Backlight brightness down
        s.sun(9, 12, 3.5, 2);
        s.minus(20, 12, 2.5);
        return true;
    case 145: // Backlight brightness up
        s.sun(9, 12, 3.5, 2);
        s.plus(20, 12, 2.5);
        return true;
    case 148: // Back colour exchange: mixed colours
        s.stroke(1.6);
        s.circle(8.5, 9, 5.5);
        s.circle(15.5, 9, 5.5);
        s.circle(12, 15, 5.5);
        return true;
    case 160:
    case 161:
    case 162:
    case 163:
    case 164:
    case 165: // Backlight Record 1..6
        s.stroke(1.4);
        s.circle(4.5, 4.5, 3.5);
        s.fill();
        s.circle(4.5, 4.5, 1.6);
        // The number is code - 159: 160 shows 1 and 165 shows 6.
        s.text(QRectF(5, 3, 19, 21), QString::number(code - 159), 19);
        return true;

    // --- power ---
    case 75: // Wake up: the sun rising
        s.stroke(1.7);
        s.line(2, 17.5, 22, 17.5);
        s.arc(12, 17.5, 5.5, 0, 180);
        s.line(12, 4, 12, 8);
        s.line(4.5, 9, 7, 11.5);
        s.line(19.5, 9, 17, 11.5);
        return true;
    case 76: { // Sleep: the moon
        s.fill();
        QPainterPath moon;
        moon.addEllipse(QPointF(11, 13), 8.5, 8.5);
        QPainterPath bite;
        bite.addEllipse(QPointF(15.5, 9), 7.5, 7.5);
        // Subtracting the offset disc leaves a crescent.
        painter.drawPath(moon.subtracted(bite));
        s.text(QRectF(15, 1, 9, 10), QStringLiteral("z"), 9);
        return true;
    }
    case 77: // Power
        s.stroke(2.2);
        // Starting at 125 and spanning 290 ends at 55 degrees, leaving the gap at the top for the
        // vertical stroke.
        s.arc(12, 13, 8, 125, 290);
        s.line(12, 3, 12, 12);
        return true;
    // Nothing is drawn; the destructor still restores the painter.
    default:
        return false;
    }
}

namespace {

void paintPanelBox(QPainter& p, const QRectF& r, const QColor& fill = kPanelFill) {
    p.setPen(QPen(kPanelLine, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 5, 5);
}

// The outline is open at the bottom and runs 1 unit below the rectangle so it meets the page; the
// top corners are quadratic curves of radius 6. The active tab's gradient ends in the page's fill,
// so it merges with the panel below.
void paintTab(QPainter& p, const QRect& r, bool active, SkinLook look) {
    const QRectF t = QRectF(r).adjusted(1.5, 0.5, -1.5, 0);
    QPainterPath shape;
    const qreal radius = 6;
    shape.moveTo(t.left(), t.bottom() + 1);
    shape.lineTo(t.left(), t.top() + radius);
    shape.quadTo(t.left(), t.top(), t.left() + radius, t.top());
    shape.lineTo(t.right() - radius, t.top());
    shape.quadTo(t.right(), t.top(), t.right(), t.top() + radius);
    shape.lineTo(t.right(), t.bottom() + 1);
    const bool hot = look == SkinLook::Hover;
    QLinearGradient g(t.topLeft(), t.bottomLeft());
    if (active) {
        g.setColorAt(0, QColor(40, 43, 51));
        g.setColorAt(1, kPanelFill);
    } else if (hot) {
        g.setColorAt(0, QColor(66, 72, 84));
        g.setColorAt(1, QColor(48, 52, 62));
    } else {
        g.setColorAt(0, QColor(42, 46, 54));
        g.setColorAt(1, QColor(30, 33, 39));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(shape);
    p.setPen(QPen(hot ? kOrange : kPanelLine, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (active) {
        // The open side joins the panel below; an orange edge marks the category shown.
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawRoundedRect(QRectF(t.left() + 4, t.top() + 0.5, t.width() - 8, 2.5), 1.2, 1.2);
    } else {
        p.setPen(QPen(kPanelLine, 1));
        // Inactive tabs get a line along their bottom, reaching 1.5 past each side, so they look
        // closed off from the page.
        p.drawLine(QPointF(t.left() - 1.5, t.bottom() + 0.5),
                   QPointF(t.right() + 1.5, t.bottom() + 0.5));
    }
}

void paintRadio(QPainter& p, const QPointF& c, SkinLook look) {
    // The ring is grey only in Normal and orange for Hover and Checked; only Checked adds the
    // inner dot.
    p.setPen(QPen(look == SkinLook::Normal ? QColor(128, 134, 146) : kOrange, 1.5));
    p.setBrush(QColor(16, 17, 20));
    p.drawEllipse(c, 6, 6);
    if (look == SkinLook::Checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawEllipse(c, 3.2, 3.2);
    }
}

void paintRow(QPainter& p, const QRect& r, int rowIndex, SkinLook look) {
    const QRectF row = QRectF(r).adjusted(1, 0, -1, 0);
    // Antialiasing is off so row fills land on whole pixels, then turned back on for the rest of
    // the picture.
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (look) {
    case SkinLook::Normal:
        // Normal stripes only odd rows; rowIndex counts from the first row of the row's own list,
        // so each list starts unshaded.
        if (rowIndex % 2)
            p.fillRect(row, QColor(27, 29, 35));
        break;
    case SkinLook::Hover:
        p.fillRect(row, QColor(52, 57, 68));
        break;
    case SkinLook::Checked: {
        QLinearGradient g(row.topLeft(), row.bottomLeft());
        g.setColorAt(0, QColor(150, 70, 8));
        g.setColorAt(1, QColor(112, 52, 6));
        p.fillRect(row, g);
        break;
    }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
}

struct TileColours {
    QColor top;
    QColor bottom;
    QColor border;
    QColor ink;
};

TileColours tileColours(SkinLook look, bool dimmed) {
    // dimmed wins over look; Checked leaves the switch and gets the orange set below.
    if (dimmed)
        return {QColor(30, 32, 38), QColor(24, 26, 31), QColor(44, 48, 56), QColor(88, 93, 104)};
    switch (look) {
    case SkinLook::Normal:
        return {QColor(48, 52, 61), QColor(34, 37, 44), QColor(72, 78, 90), QColor(208, 212, 222)};
    case SkinLook::Hover:
        return {QColor(72, 78, 91), QColor(52, 57, 67), kOrange, QColor(255, 255, 255)};
    case SkinLook::Checked:
        break;
    }
    return {QColor(176, 84, 10), QColor(120, 56, 6), QColor(255, 170, 90), QColor(255, 255, 255)};
}

void paintTile(QPainter& p, const QRectF& r, const TileColours& c, qreal radius) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.top);
    g.setColorAt(1, c.bottom);
    p.setPen(QPen(c.border, 1.1));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
}

void paintIcon(QPainter& p, const QRect& r, int code, SkinLook look, bool dimmed) {
    const TileColours c = tileColours(look, dimmed);
    const QRectF tile = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    paintTile(p, tile, c, 6);
    // The symbol is inset 5 units inside the tile; a code without a symbol leaves the tile empty.
    paintCodeSymbol(p, tile.adjusted(5, 5, -5, -5), code, c.ink);
}

void paintRecordButton(QPainter& p, const QRect& r, SkinLook look) {
    // The Checked look is the recording state: a dark red tile instead of the usual button, and
    // the brightest dot.
    const bool recording = look == SkinLook::Checked;
    if (recording) {
        paintTile(p, QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5),
                  {QColor(120, 24, 24), QColor(84, 16, 16), QColor(255, 90, 90), QColor()}, 6);
    } else {
        paintButton(p, r, look);
    }
    // The red dot of a recorder; it glows while recording.
    const QPointF dot(r.left() + 14, r.center().y() + 1);
    p.setPen(Qt::NoPen);
    p.setBrush(recording                 ? QColor(255, 70, 70)
               : look == SkinLook::Hover ? QColor(230, 60, 60)
                                         : QColor(170, 46, 46));
    p.drawEllipse(dot, 4, 4);
}

void paintSmallButton(QPainter& p, const QRect& r, SkinLook look) {
    const TileColours c = tileColours(look, false);
    paintTile(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), c, 3);
}

void paintPowerButton(QPainter& p, const QRect& r, int code, SkinLook look) {
    paintButton(p, r, look);
    const QColor ink = look == SkinLook::Normal ? QColor(208, 212, 222) : QColor(255, 255, 255);
    // Small enough to leave the centred caption its room, level with its line.
    paintCodeSymbol(p, QRectF(r.left() + 4, r.top() + 7, 15, 15), code, ink);
}

// A mouse beside the Mouse category's buttons, for orientation.
void paintMouseDrawing(QPainter& p) {
    const QColor ink(62, 67, 78);
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(26, 28, 33));
    const QRectF body(360, 112, 110, 176);
    p.drawRoundedRect(body, 55, 55);
    p.drawLine(QPointF(body.center().x(), body.top()), QPointF(body.center().x(), body.top() + 70));
    p.drawLine(QPointF(body.left() + 4, body.top() + 70),
               QPointF(body.right() - 4, body.top() + 70));
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(body.center().x() - 6, body.top() + 22, 12, 26), 6, 6);
}

void paintSectionLine(QPainter& p, qreal left, qreal right, qreal y) {
    p.setPen(QPen(kDivider, 1));
    p.drawLine(QPointF(left, y), QPointF(right, y));
}

// Drawn before the records, so buttons cover these frames and lines.
void paintCategoryFrame(QPainter& p, int category) {
    switch (category) {
    case kCategorySingleCombo:
        p.setPen(QPen(kDivider, 1));
        p.drawLine(QPointF(191.5, 134), QPointF(191.5, 292));
        paintPanelBox(p, QRectF(44.5, 161.5, 120, 29), QColor(14, 15, 18));
        paintPanelBox(p, QRectF(210.5, 133.5, 166, 102));
        paintPanelBox(p, QRectF(378.5, 135.5, 145, 57), QColor(20, 20, 20));
        break;
    case kCategoryMacro:
    case kCategoryEmulate:
        paintPanelBox(p, QRectF(33.5, 109.5, 166, 136));
        paintPanelBox(p, QRectF(209.5, 109.5, 166, 136));
        if (category == kCategoryMacro)
            paintPanelBox(p, QRectF(222.5, 250.5, 325, 52), QColor(26, 28, 34));
        break;
    case kCategoryMultimedia:
        paintSectionLine(p, 172, 531, 135.5);
        paintSectionLine(p, 172, 531, 215.5);
        break;
    case kCategoryMouse:
        paintMouseDrawing(p);
        break;
    case kCategoryFunction:
        paintSectionLine(p, 172, 496, 99.5);
        paintSectionLine(p, 172, 496, 207.5);
        break;
    case kCategoryPower: {
        // Large symbols above the three buttons.
        const EditorCodeTable t = editorCodes(kCategoryPower);
        for (std::size_t i = 0; i < t.count; ++i) {
            const int left = 162 + 89 * static_cast<int>(i);
            paintCodeSymbol(p, QRectF(left + 18, 108, 44, 44), t.codes[i].hwCode,
                            QColor(96, 102, 114));
        }
        break;
    }
    default:
        break;
    }
}

void paintRecord(QPainter& p, const SkinButton& b, int category, int deviceType, SkinLook look) {
    const QRect r = toQRect(b.rect);
    const int id = b.id;
    if (id >= kEditorFirstTab && id <= kEditorLastTab) {
        // Tab ids are consecutive and counted from 0, categories from 1, so the first tab is
        // active for category 1.
        paintTab(p, r, id - kEditorFirstTab == category - 1, look);
    } else if (id == kEditorClose) {
        paintCloseMark(p, QRectF(r), look == SkinLook::Hover);
    } else if (editorIdIsRadio(id)) {
        // The dot sits just before the caption.
        const qreal x = id == kEditorSingleMode ? 63.5 : id == kEditorComboMode ? 219.5 : 397.5;
        paintRadio(p, QPointF(x, (r.top() + r.bottom()) / 2.0), look);
    } else if (editorIdIsRecordButton(id)) {
        paintRecordButton(p, r, look);
    } else if (b.isListText) {
        if (id < kEditorFirstComboItem || id > kEditorLastComboItem) { // those lie under an edit
            // A row of the library panel is counted from the panel's first row, any other row from
            // the item rows; a panel whose firstRow is 200 with 10 rows makes id 203 row 3,
            // striped in Normal.
            const EditorLibraryPanel panel = editorLibraryPanel(category);
            const int first = id >= panel.firstRow && id < panel.firstRow + panel.rowCount
                                  ? panel.firstRow
                                  : editorItemRows(category).firstRow;
            paintRow(p, r, id - first, look);
        }
    } else if (id == kEditorPressAKey || id == kEditorEmulationDelay) {
        // Captions only: nothing happens on a click.
    } else if (const EditorCode* c = editorCodeById(id)) {
        // Mouse codes get small blank tiles, Power codes buttons with a small symbol and other
        // codes icon tiles. Function icons are dimmed only in the Normal picture and only for
        // codes the model does not have, so the Hover and Checked pictures show them lit.
        if (category == kCategoryMouse)
            paintSmallButton(p, r, look);
        else if (category == kCategoryPower)
            paintPowerButton(p, r, c->hwCode, look);
        else
            paintIcon(p, r, c->hwCode, look,
                      look == SkinLook::Normal && category == kCategoryFunction &&
                          !editorFunctionOnModel(c->hwCode, deviceType));
    } else {
        // Any other record is drawn as a plain button.
        paintButton(p, r, look);
    }
}

} // namespace

// Paints one picture for a category, model and look. Every record of the category is drawn in the
// same look, so the Hover picture shows all of them hovered; later drawing covers earlier, from
// body to page to category frame to records.
QImage paintKeyEditor(int category, int deviceType, SkinLook look) {
    std::vector<SkinButton> records(kKeyEditorRecordCount);
    fillKeyEditorRecords(records.data());
    const QSize size(kKeyEditorDesignWidth, kKeyEditorDesignHeight);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBody(p, size, qRgb(255, 0, 0), 14);

    paintTitleRow(p, size, QRect(20, 8, 140, 28), 15, 40);

    // The page of the category below its tabs; the units beside the Macro category's
    // edits reach almost to the window's edge.
    paintPanelBox(p, QRectF(8.5, 80.5, size.width() - 17, 231));
    paintCategoryFrame(p, category);

    for (const SkinButton& b : records) {
        // Records without a hit area or outside the category are not drawn at all.
        if (b.hitArea() && editorRecordInCategory(b.id, category))
            paintRecord(p, b, category, deviceType, look);
    }
    return img;
}
