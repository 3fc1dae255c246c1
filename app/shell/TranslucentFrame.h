#pragma once

// A skinned window's frame for a desktop that composes windows: what the colour key marks
// becomes transparent, and the outline is smoothed by the stretch like the rest of the
// picture, so no pixel of the key colour reaches the screen at any scale.

#include <QImage>
#include <QSize>

// The design-pixel canvas stretched to size (window pixels), premultiplied ARGB: pixels
// of the key colour are transparent, the body is opaque, and pixels on the outline are
// the body's colour with part of its opacity.
QImage translucentFrame(const QImage& canvas, QSize size, QRgb colourKey);
