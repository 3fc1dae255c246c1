#pragma once

// The three pictures of the firmware update window, drawn from its record table; the
// checked picture also holds the full progress bar.

#include "SkinPainter.h"

#include <QImage>

QImage paintFirmwareWindow(SkinLook look);
