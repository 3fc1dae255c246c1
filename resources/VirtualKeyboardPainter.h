#pragma once

// The skins of the virtual keyboard picker and of the scroll bar, drawn from the
// picker's record table.

#include "SkinPainter.h"

#include <QFont>
#include <QImage>
#include <QRect>

// The scroll-bar skin's cell side: the key editor's list bars are this wide.
constexpr int kScrollBarSkinCell = 15;

// The legends of the picker's keys: the font, and the face of a key in its area.
QFont pickerLegendFont();
QRectF pickerKeyFace(const QRect& keyArea);
// Background (Normal), every key hovered (Hover) or picked (Checked).
QImage paintVirtualKeyboard(SkinLook look);
// 9 x 3 cells: vertical up arrow, down arrow, thumb, track; the same for horizontal bars;
// one unused column. Rows: normal, hot, pressed.
QImage paintScrollBarSkin();
