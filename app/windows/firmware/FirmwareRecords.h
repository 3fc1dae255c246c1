#pragma once

// The record table of the firmware update window (Qt-free, shared with the skin generator
// and the tests), and where its two text boxes and its progress bar lie.

#include "app/shell/SkinButton.h"

#include <cstddef>

constexpr std::size_t kFirmwareRecordCount = 107;
constexpr int kFirmwareDesignWidth = 370;
constexpr int kFirmwareDesignHeight = 250;

enum FirmwareCommand : int {
    kFirmwareClose = 89,
    kFirmwareGetVersion = 90,
    kFirmwareOpen = 91,
    kFirmwareUpdate = 92,
    kFirmwareCancel = 93,
    kFirmwareFileLabel = 187,
    kFirmwareTitle = 188,
    kFirmwareGetVersionText = 190,
    kFirmwareOpenText = 191,
    kFirmwareUpdateText = 192,
    kFirmwareCancelText = 193,
};

// The read-only text boxes (controls 1001 and 1002), design pixels.
constexpr int kFirmwareVersionBoxId = 1001;
constexpr int kFirmwareFileBoxId = 1002;
constexpr SkinRect kFirmwareVersionBoxRect{44, 78, 206, 96};
constexpr SkinRect kFirmwareFileBoxRect{112, 116, 255, 135};
// The boxes' font: index 13 of the application's table, times the display scale.
constexpr int kFirmwareBoxFontSize = 13;

// The bar: a 290-pixel track from (40, 150), 22 high; its fill comes from the checked
// picture.
constexpr SkinRect kFirmwareBarRect{40, 150, 330, 172};

// Fills `buttons` (kFirmwareRecordCount default records): five buttons and six labels.
void fillFirmwareRecords(SkinButton* buttons);
