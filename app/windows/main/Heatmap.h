#pragma once

// The heatmap of the main window: the keyboard's own press counters as colours on the
// keyboard picture, cold to hot, with a legend of the counts. Nothing of what the user
// types is recorded here; the counts are the ones the keyboard keeps and hands out.

#include <QColor>
#include <QRect>

class QPainter;
class QFont;

// The colour of a position 0..1 on the scale: "inferno", a perceptually uniform scale
// from near black over purple and red to pale yellow, readable also in grey and by
// people who do not tell red from green.
QColor heatColour(double position);

// Where counts sit on the scale. Key use is heavy-tailed (the space bar is pressed a
// hundred times as often as F12), so the scale is logarithmic: 0 at the cold end, the
// highest counter at the hot end.
class HeatScale {
public:
    explicit HeatScale(int highest) : highest(highest > 0 ? highest : 0) {}
    int maximum() const { return highest; }
    // 0..1; 0 for a count of 0 or less.
    double position(int count) const;
    // The count at a position, rounded: what the legend writes under it.
    int countAt(double position) const;

private:
    int highest;
};

// Paints a key area (design pixels) in the colour of its count, leaving its legend in the
// picture readable, and writes the count in its lower right corner where it fits. A key
// never pressed is left as it is.
void paintKeyHeat(QPainter& p, const QRect& key, int count, const HeatScale& scale,
                  const QFont& countFont);

// Paints the legend into area: its caption, the scale from 0 to the highest count with
// the counts at its quarters. Without counters (never read), a line saying how to read them.
void paintHeatLegend(QPainter& p, const QRect& area, const HeatScale* scale, bool chinese,
                     const QFont& captionFont, const QFont& countFont);
