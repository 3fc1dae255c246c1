#pragma once

// Keyboard focus over the records of a skinned window: what a record is to the keyboard
// and to a screen reader, the reading order of the Tab key, the arrow keys inside a group
// of records (the keys of a keyboard picture, a row of tabs, a grid of codes) and the
// ring that shows where the focus is.

#include "app/shell/SkinButton.h"

#include <cstddef>
#include <string>
#include <vector>

class QPainter;

// What a record is to a screen reader.
enum class SkinRole { Button, Toggle, CheckBox, RadioButton, PageTab, ListItem, StaticText };

// The picture-only marks that carry no caption and no label: they are named by what they do.
enum class SkinMark { None, Help, Hide, Exit, Close };

// "Help", "Hide", "Exit", "Close" and their Chinese names; empty for None.
std::u16string skinMarkName(SkinMark mark, bool chinese);

// The focus ring's colour: the orange of the skin's text boxes and chosen switches.
constexpr SkinColor kSkinAccent{255, 111, 0};

// Places (left, top, right, bottom in one coordinate system) in reading order: line by
// line from the top, left to right within a line. A line is started by the topmost place
// not yet taken; every place whose vertical centre lies within that place's height joins
// it. Returns the indices of places.
std::vector<std::size_t> readingOrder(const std::vector<SkinRect>& places);

enum class FocusDirection { Left, Right, Up, Down };

// The place nearest to places[from] in a direction among candidates (indices into places)
// that lie beside it (overlapping it across the direction), or -1 when none does.
int nearestInDirection(const std::vector<SkinRect>& places, std::size_t from,
                       const std::vector<std::size_t>& candidates, FocusDirection direction);

// Draws the focus ring around a rectangle of the design-pixel canvas: the accent colour
// between two dark lines, so it shows on light and dark pictures alike.
void paintFocusRing(QPainter& p, const SkinRect& designRect);
