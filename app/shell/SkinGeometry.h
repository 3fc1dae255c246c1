#pragma once

// The geometry every skinned window shares: display scale, record scaling, hit test and
// click dispatch. Plain functions over record arrays so they can be checked without a
// window system.

#include "app/shell/SkinButton.h"

#include <cstddef>
#include <functional>
#include <vector>

// Design pixels x scale = window pixels. Only the screen height counts.
float scaleForScreenHeight(int screenHeight);

// The display scale, brought down where it must be (below 1.0 too) so that a window of the
// design size fits an area of the screen given in window pixels. A size of 0 or less says
// there is no area to fit and leaves the scale as it is.
float fitScaleToArea(float scale, int designWidth, int designHeight, int areaWidth, int areaHeight);

// Multiplies the rectangle of every record that is not a label (used or not), once.
void scaleRecords(SkinButton* records, std::size_t count, float scale);

// A window-pixel rectangle back in design pixels (x, y, width, height).
struct DesignArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
DesignArea toDesignArea(const SkinRect& windowRect, float scale);

// What the pointer is over when it is not over a record.
enum class HitZone { Client, BottomRight, Right, Bottom, Caption };

// Which records take part at the moment (a window that shows one page of its records at a
// time leaves the others out). Empty: all of them.
using RecordFilter = std::function<bool(const SkinButton&)>;

// Updates the hover flag of every hit area for the client point (x, y) and appends the
// index of every record whose flag changed to `changed` (may be null). Records win over
// the sizing strips; anything else is the caption, i.e. the window is dragged from there.
// A record left out by inPlay counts as not under the pointer.
HitZone hitTestRecords(SkinButton* records, std::size_t count, int x, int y, int clientWidth,
                       int clientHeight, std::vector<std::size_t>* changed,
                       const RecordFilter& inPlay = {});

// The id of the first hit area containing the point, or -1.
int dispatchCommand(const SkinButton* records, std::size_t count, int x, int y,
                    const RecordFilter& inPlay = {});

// Index of the first hit area containing the point, or -1.
int recordAt(const SkinButton* records, std::size_t count, int x, int y,
             const RecordFilter& inPlay = {});
