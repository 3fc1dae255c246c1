#pragma once

// The 21 pictures of the key assignment editor (background, hover and checked picture of
// each of its seven categories), drawn from the editor's record table, and the icons of
// the multimedia, function and power codes.

#include "SkinPainter.h"

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

// Category 1..7 for a model group (deviceType 2, 3, 4 or any other value). Only the
// Function category's background differs between the groups: it dims the functions the
// group's keyboards lack.
QImage paintKeyEditor(int category, int deviceType, SkinLook look);

// The symbol of a device key code of the Multimedia, Function or Power category, drawn
// in ink inside r (any size; the symbol keeps its proportions). false for another code.
bool paintCodeSymbol(QPainter& p, const QRectF& r, int hwCode, const QColor& ink);
