#include "app/windows/main/Heatmap.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// "inferno" at tenths of its range.
constexpr std::array<QRgb, 11> kInferno = {
    0x000004, 0x160b39, 0x420a68, 0x6a176e, 0x932667, 0xbc3754,
    0xdd513a, 0xf37819, 0xfca50a, 0xf6d746, 0xfcffa4,
};

// How much the colour covers of a key: little over the legend in the picture, so that it
// stays readable also on the light end of the scale, and much where the count is.
constexpr int kLegendAlpha = 90;
constexpr int kCountAlpha = 220;

// Text that stays readable on a colour of the scale.
QColor textOn(const QColor& c) {
    const double luma = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    return luma > 0.45 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

} // namespace

QColor heatColour(double position) {
    const double t = std::clamp(std::isnan(position) ? 0.0 : position, 0.0, 1.0) * 10.0;
    const int i = std::min(static_cast<int>(t), 9);
    const double f = t - i;
    const QColor a(kInferno[static_cast<std::size_t>(i)]);
    const QColor b(kInferno[static_cast<std::size_t>(i) + 1]);
    const auto mix = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

double HeatScale::position(int count) const {
    if (count <= 0 || highest <= 0)
        return 0.0;
    return std::min(1.0, std::log1p(static_cast<double>(count)) /
                             std::log1p(static_cast<double>(highest)));
}

int HeatScale::countAt(double position) const {
    const double p = std::clamp(position, 0.0, 1.0);
    return static_cast<int>(std::lround(std::expm1(p * std::log1p(static_cast<double>(highest)))));
}

void paintKeyHeat(QPainter& p, const QRect& key, int count, const HeatScale& scale,
                  const QFont& countFont) {
    const QRect area = key.adjusted(3, 3, -3, -3);
    // A key never pressed stays as the picture has it: the cold end of the scale is the
    // keyboard's own colour.
    if (area.isEmpty() || count <= 0)
        return;
    const QColor c = heatColour(scale.position(count));
    const QColor text = textOn(c);
    // Light over the legend at the top, full where the count is written.
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    QColor light = c;
    light.setAlpha(kLegendAlpha);
    QColor full = c;
    full.setAlpha(kCountAlpha);
    fill.setColorAt(0.0, light);
    fill.setColorAt(0.4, light);
    fill.setColorAt(0.6, full);
    fill.setColorAt(1.0, full);
    p.fillRect(area, fill);
    const QString number = QString::number(count);
    const QFontMetrics fm(countFont);
    if (fm.horizontalAdvance(number) + 4 > area.width())
        return;
    p.setFont(countFont);
    p.setPen(text);
    p.drawText(area.adjusted(2, 0, -2, -1), Qt::AlignRight | Qt::AlignBottom, number);
}

void paintHeatLegend(QPainter& p, const QRect& area, const HeatScale* scale, bool chinese,
                     const QFont& captionFont, const QFont& countFont) {
    const QColor grey(200, 200, 200);
    p.setPen(grey);
    p.setFont(captionFont);
    if (!scale) {
        p.drawText(area, Qt::AlignCenter,
                   chinese ? QStringLiteral("尚未读取敲击次数：请按“读取计数”")
                           : QStringLiteral("No press counts yet: press ReadCounter"));
        return;
    }
    const QFontMetrics captionMetrics(captionFont);
    const QFontMetrics countMetrics(countFont);
    const QString caption = chinese ? QStringLiteral("按键次数") : QStringLiteral("Key presses");
    const QString low = QStringLiteral("0");
    const QString high = QString::number(scale->maximum());
    const int gap = 8;
    int x = area.left();
    p.drawText(QRect(x, area.top(), captionMetrics.horizontalAdvance(caption), area.height()),
               Qt::AlignVCenter | Qt::AlignLeft, caption);
    x += captionMetrics.horizontalAdvance(caption) + 2 * gap;
    p.drawText(QRect(x, area.top(), captionMetrics.horizontalAdvance(low), area.height()),
               Qt::AlignVCenter | Qt::AlignLeft, low);
    x += captionMetrics.horizontalAdvance(low) + gap;
    const int highWidth = captionMetrics.horizontalAdvance(high);
    const QRect bar(x, area.top() + (area.height() - 16) / 2,
                    area.right() + 1 - x - gap - highWidth, 16);
    if (bar.width() <= 0)
        return;
    p.drawText(QRect(bar.right() + 1 + gap, area.top(), highWidth, area.height()),
               Qt::AlignVCenter | Qt::AlignLeft, high);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    for (int i = 0; i <= 20; ++i)
        gradient.setColorAt(i / 20.0, heatColour(i / 20.0));
    p.fillRect(bar, gradient);
    // The counts at the quarters of the scale, written on the bar.
    p.setFont(countFont);
    for (int q = 1; q <= 3; ++q) {
        const double position = q / 4.0;
        const QString count = QString::number(scale->countAt(position));
        const int w = countMetrics.horizontalAdvance(count);
        const int centre = bar.left() + static_cast<int>(position * bar.width());
        p.setPen(textOn(heatColour(position)));
        p.drawText(QRect(centre - w / 2 - 1, bar.top(), w + 2, bar.height()), Qt::AlignCenter,
                   count);
    }
}
