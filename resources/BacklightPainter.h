#pragma once

// The skins of the backlight settings window and of the multi-key colour window, drawn
// from their record tables: the keyboard picture whose key areas the windows frame in
// each key's colour, and the command buttons.

#include "SkinPainter.h"

#include <QImage>

// Background (Normal) and hover picture (Hover: the commands under the mouse) of the
// backlight settings window of a model.
QImage paintBacklightWindow(int deviceType, SkinLook look);
// Background (Normal) and the one picture for a hovered command and a selected key (Hover)
// of the multi-key colour window of a model.
QImage paintMultiColourWindow(int deviceType, SkinLook look);
// The key caps of both windows, inside their key areas: the colour frames go around them.
QRectF lightKeyFace(const QRect& keyArea);
