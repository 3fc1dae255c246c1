#pragma once

// Draws the three pictures (normal, hover, checked) of each window from its record table.

#include <QFont>
#include <QImage>
#include <QRect>
#include <QStringList>

enum class SkinLook { Normal, Hover, Checked };

// The main window of a model group (deviceType 2, 3, 4 or any other value).
QImage paintMainWindow(int deviceType, SkinLook look);
QImage paintProgressWindow(SkinLook look);
QImage paintAppIcon(int size);

// Key legends: the face of a key drawn in a key area, and how its name is set in it.
constexpr int kLegendPixels = 11;
// Keys 88..91 (play/pause, previous, next, stop) show symbols instead of their names.
constexpr int kFirstMediaKey = 88;
constexpr int kLastMediaKey = 91;
QRectF keyFace(const QRect& keyArea);
struct LegendLayout {
    QFont font;
    QStringList lines;
    QRect area;        // where the lines are set, from the top
    bool fits = false; // false: the name does not fit even on two lines
};
LegendLayout layoutLegend(const QRect& face, const QString& text);
// The same in another font (keys smaller than the main window's).
LegendLayout layoutLegend(const QRect& face, const QString& text, const QFont& font);
