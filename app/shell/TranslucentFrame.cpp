#include "app/shell/TranslucentFrame.h"

#include "app/shell/SkinWindow.h"

QImage translucentFrame(const QImage& canvas, QSize size, QRgb colourKey) {
    if (canvas.isNull() || size.isEmpty())
        return {};
    const QRgb key = colourKey & 0xFFFFFF;
    // Opacity from the key alone, stretched the same way as the colours: a window pixel is
    // as opaque as the share of the body among the canvas pixels it is mixed from.
    QImage opacity(canvas.size(), QImage::Format_Grayscale8);
    const QImage rgb = canvas.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = opacity.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = (in[x] & 0xFFFFFF) == key ? 0 : 255;
    }
    if (opacity.size() != size)
        opacity = opacity.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_Grayscale8);
    // The colours come from the stretch that first gives the key pixels next to the body
    // the body's colour, so a half-transparent outline pixel is never tinted by the key.
    const QImage colours =
        SkinWindow::stretchCanvas(rgb, size, colourKey).convertToFormat(QImage::Format_RGB32);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const auto* c = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        const uchar* a = opacity.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // A pixel still of the key colour is one the body's colour did not reach: it
            // stays out whatever share the stretch gave it.
            const int alpha = (c[x] & 0xFFFFFF) == key ? 0 : a[x];
            out[x] = qPremultiply(qRgba(qRed(c[x]), qGreen(c[x]), qBlue(c[x]), alpha));
        }
    }
    return frame;
}
