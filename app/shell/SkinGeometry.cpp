/*
 * Works out the window's display scale from the screen height in half steps up to 5, brings it
 * down where the design size would not fit an area, and multiplies record rectangles by it with
 * truncation. The hit test sets each record's hover flag, lists the ones that changed and
 * otherwise names a sizing strip or the caption. recordAt and dispatchCommand pick the first hit
 * area in array order that contains the point and passes the filter.
 */
#include "app/shell/SkinGeometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Truncates toward zero, e.g. 101 x 1.5 = 151.5 gives 151.
int truncScaled(int value, float scale) {
    return static_cast<int>(static_cast<float>(value) * scale);
}
} // namespace

// A 1440-pixel screen gives 1.333, rounded up to 1.5; 720 gives 1.0, so the scale never drops
// below 1 here; from 5.0 on the quotient itself is returned, e.g. 6000 gives 5.56.
float scaleForScreenHeight(int screenHeight) {
    const float q = static_cast<float>(screenHeight) / 1080.0f;
    if (q < 1.0f)
        return 1.0f;
    if (q <= 1.5f)
        return 1.5f;
    if (q <= 2.0f)
        return 2.0f;
    if (q <= 2.5f)
        return 2.5f;
    if (q <= 3.0f)
        return 3.0f;
    if (q <= 3.5f)
        return 3.5f;
    if (q <= 4.0f)
        return 4.0f;
    if (q <= 4.5f)
        return 4.5f;
    if (q <= 5.0f)
        return 5.0f;
    return q;
}

float fitScaleToArea(float scale, int designWidth, int designHeight, int areaWidth,
                     int areaHeight) {
    if (areaWidth <= 0 || areaHeight <= 0 || designWidth <= 0 || designHeight <= 0)
        return scale;
    float fitted = scale;
    // Each step is checked on what the windows do with it: trunc(scale x design size).
    auto fits = [&](float s) {
        return truncScaled(designWidth, s) <= areaWidth &&
               truncScaled(designHeight, s) <= areaHeight;
    };
    if (fits(fitted))
        return fitted;
    // Design 800x600 at 2.0 in a 1500x1000 area: 1600 is too wide, so the scale becomes min(1.875,
    // 1.667), set by the height.
    fitted = std::min(static_cast<float>(areaWidth) / static_cast<float>(designWidth),
                      static_cast<float>(areaHeight) / static_cast<float>(designHeight));
    // A quotient rounded up in its last bit could still come out one pixel too large.
    while (!fits(fitted) && fitted > 0.0f)
        fitted = std::nextafter(fitted, 0.0f);
    return fitted;
}

void scaleRecords(SkinButton* records, std::size_t count, float scale) {
    for (std::size_t i = 0; i < count; ++i) {
        SkinButton& b = records[i];
        // Labels keep their rectangles as they are; the others must be scaled only once, since
        // they hold window pixels afterwards.
        if (b.isLabel)
            continue;
        b.rect.left = truncScaled(b.rect.left, scale);
        b.rect.top = truncScaled(b.rect.top, scale);
        b.rect.right = truncScaled(b.rect.right, scale);
        b.rect.bottom = truncScaled(b.rect.bottom, scale);
    }
}

DesignArea toDesignArea(const SkinRect& r, float scale) {
    DesignArea a;
    a.x = static_cast<int>(static_cast<float>(r.left) / scale);
    a.y = static_cast<int>(static_cast<float>(r.top) / scale);
    // Width and height are divided on their own rather than taken from right / scale, so their
    // truncation can differ by one from the corners'.
    a.width = static_cast<int>(static_cast<float>(r.right - r.left) / scale);
    a.height = static_cast<int>(static_cast<float>(r.bottom - r.top) / scale);
    return a;
}

HitZone hitTestRecords(SkinButton* records, std::size_t count, int x, int y, int clientWidth,
                       int clientHeight, std::vector<std::size_t>* changed,
                       const RecordFilter& inPlay) {
    bool inside = false;
    for (std::size_t i = 0; i < count; ++i) {
        SkinButton& b = records[i];
        if (!b.hitArea())
            continue;
        // A record left out by the filter loses its hover flag as if the pointer had left it.
        if (b.rect.contains(x, y) && (!inPlay || inPlay(b))) {
            inside = true;
            if (!b.hover) {
                b.hover = 1;
                if (changed)
                    changed->push_back(i);
            }
        } else if (b.hover) {
            b.hover = 0;
            if (changed)
                changed->push_back(i);
        }
    }
    if (inside)
        return HitZone::Client;
    // Strips are checked only when no record holds the point; with width 400, x from 395 to 399 is
    // the right strip.
    const bool right = x > clientWidth - 6;
    const bool bottom = y > clientHeight - 6;
    if (right && bottom)
        return HitZone::BottomRight;
    if (right)
        return HitZone::Right;
    if (bottom)
        return HitZone::Bottom;
    return HitZone::Caption;
}

int recordAt(const SkinButton* records, std::size_t count, int x, int y,
             const RecordFilter& inPlay) {
    for (std::size_t i = 0; i < count; ++i) {
        if (records[i].hitArea() && records[i].rect.contains(x, y) &&
            (!inPlay || inPlay(records[i])))
            return static_cast<int>(i);
    }
    return -1;
}

int dispatchCommand(const SkinButton* records, std::size_t count, int x, int y,
                    const RecordFilter& inPlay) {
    const int i = recordAt(records, count, x, y, inPlay);
    return i < 0 ? -1 : records[i].id;
}
