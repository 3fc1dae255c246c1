#pragma once

// The record table of the virtual keyboard picker. Qt-free: the window, the skin
// generator and the tests share it, so every key rectangle has one source.

#include "app/shell/SkinButton.h"

#include <cstddef>

constexpr std::size_t kVirtualRecordCount = 110;
constexpr int kVirtualDesignWidth = 940;
constexpr int kVirtualDesignHeight = 360;
constexpr int kVirtualKeyCount = 104;

enum VirtualCommand : int {
    kVirtualClose = 88,
    kVirtualOk = 89,
    kVirtualCancel = 90,
    kVirtualFirstKey = 100, // the key records carry ids 100..203 in table order
    kVirtualLastKey = 203,
};

// The text box that names the pick (control 1001), design pixels.
constexpr int kVirtualPickBoxId = 1001;
constexpr SkinRect kVirtualPickBoxRect{20, 305, 520, 337};

// Fills `buttons` (kVirtualRecordCount default records): the close mark, OK and Cancel,
// the title and the two button captions, then one record per key with its device key
// code in `key`. Rectangles in design pixels.
void fillVirtualRecords(SkinButton* buttons);
