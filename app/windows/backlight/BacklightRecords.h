#pragma once

// The record tables of the backlight settings window and of the multi-key colour window.
// Qt-free: the windows, the skin generator and the tests share them. Both windows show
// the same 108 key areas; only their commands differ.

#include "app/shell/SkinButton.h"

#include <cstddef>

constexpr std::size_t kBacklightRecordCount = 126;
constexpr int kBacklightDesignWidth = 1254;
constexpr int kBacklightDesignHeight = 474;

constexpr std::size_t kMultiColourRecordCount = 114;
constexpr int kMultiColourDesignWidth = 1254;
constexpr int kMultiColourDesignHeight = 428;

// Key index k has the key area with id 99 + k in both windows.
constexpr int kLightFirstKey = 100;
constexpr int kLightLastKey = 207;
constexpr int kLightKeyAreaCount = 108;

enum BacklightCommand : int {
    kLightClose = 88, // the close mark; its label is the title
    kLightRead = 89,
    kLightDefault = 90,
    kLightWrite = 91,
    kLightCancel = 92,
    kLightOk = 94,
    kLightSetAll = 95,
    kLightMultiKey = 97,
};

enum MultiColourCommand : int {
    kMultiClose = 88, // the close mark; its label is the title
    kMultiSetColour = 97,
};

// Where the key areas start in each table: the commands come first.
constexpr std::size_t kBacklightFirstKeyRecord = 16;
constexpr std::size_t kMultiColourFirstKeyRecord = 4;

// Fills the 108 key areas into `records`, key index 1..108 in order, in design pixels:
// id 99 + k, key k, the key's name as caption in both languages and as tip.
void fillLightKeyAreas(SkinButton* records);

// Fill `buttons` (default records, kBacklightRecordCount or kMultiColourRecordCount of
// them): the command buttons, their labels and the key areas, in design pixels.
void fillBacklightRecords(SkinButton* buttons);
void fillMultiColourRecords(SkinButton* buttons);
