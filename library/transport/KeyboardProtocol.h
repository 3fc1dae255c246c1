#pragma once

// The keyboard's side of the wire, named once: how the keyboard is recognised, how a report
// is framed, the command codes and reply markers, and the layouts of the fixed-size
// records and pieces. The library and the simulated keyboard both speak from this page.
// Byte positions are positions in the 64-byte body (report byte k + 1 is body byte k).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// ----- identity (compared as text, lower case, exactly as written) -----

inline constexpr std::string_view kVendorValue = "0483";
// Tried in this order; the position plus one is the model number (DeviceType 1..5).
inline constexpr std::array<std::string_view, 5> kProductValues = {"502c", "512c", "522c", "532c",
                                                                   "542c"};
// The keyboard's second USB interface; its other interfaces are never used.
inline constexpr std::string_view kKeyboardInterface = "mi_01";

// The product value of model 1..5; empty for any other number.
constexpr std::string_view productValueOf(int deviceType) {
    return deviceType >= 1 && deviceType <= static_cast<int>(kProductValues.size())
               ? kProductValues[static_cast<std::size_t>(deviceType - 1)]
               : std::string_view{};
}

// ----- framing -----

inline constexpr std::size_t kReportSize = 65; // report ID 0 + 64-byte body
inline constexpr std::size_t kBodySize = 64;
static_assert(kReportSize == 1 + kBodySize);

// Body byte 1 carries the command code of every report the host originates (body byte 0
// is 0x00) and the marker of most replies; the end of a definition read stands in byte 0.
inline constexpr std::size_t kCodeByte = 1;
inline constexpr std::size_t kDefinitionReadEndByte = 0;

// ----- command codes and markers -----

inline constexpr std::uint8_t kDefRecord = 0xF0;  // one definition record, both directions
inline constexpr std::uint8_t kDefStart = 0xF1;   // start of a full definition write
inline constexpr std::uint8_t kDefRequest = 0xF2; // request all definitions
inline constexpr std::uint8_t kDefEnd = 0xF6;     // end of the write (bytes 1..63) and of the read
inline constexpr std::uint8_t kLightPiece = 0xE0; // one piece of backlight bytes, both directions
inline constexpr std::uint8_t kLightStart = 0xE1;
inline constexpr std::uint8_t kLightRequest = 0xE2;
// Requests the press counters, and marks each piece of counter bytes in the reply.
inline constexpr std::uint8_t kCounterRequest = 0xE3;
// End of a backlight read or a counter read (byte 1); a backlight write ends with a body of
// nothing but this byte.
inline constexpr std::uint8_t kPieceEnd = 0xE6;
inline constexpr std::uint8_t kVersionQuery = 0xF9;
inline constexpr std::uint8_t kFirmwareRecord = 0x3A; // ':' — one Intel HEX record
// Byte 1 of every item of a macro with per-item delays.
inline constexpr std::uint8_t kMacroItemMark = 0xC8;

// ----- the keyboard image -----

inline constexpr int kKeyCount = 108;
inline constexpr int kLayerCount = 2;
inline constexpr int kSlotCount = kLayerCount * kKeyCount;      // (layer - 1) * 108 + key - 1
inline constexpr std::size_t kLightByteCount = 3 * kKeyCount;   // red, green, blue per key
inline constexpr std::size_t kCounterByteCount = 4 * kKeyCount; // 32-bit count per key
static_assert(kSlotCount == 216 && kLightByteCount == 324 && kCounterByteCount == 432);

// ----- definition records: every chunk begins 00 F0 <layer> <key> <kind> -----

// A record travels as one or more chunks of one body each.
inline constexpr int kRecordChunkSize = static_cast<int>(kBodySize);

inline constexpr std::size_t kRecordLayerByte = 2;
inline constexpr std::size_t kRecordKeyByte = 3;
inline constexpr std::size_t kRecordKindByte = 4;
// Kinds: 0 normal, 1 continuous, 2..4 macro (play mode 0..2).
inline constexpr int kMacroKindLast = 4;

// Normal record: <count> at byte 5, the codes from byte 6; exactly one body.
inline constexpr int kNormalHeaderSize = 6;
inline constexpr int kNormalMaxCodes = 58;
static_assert(kNormalHeaderSize + kNormalMaxCodes == static_cast<int>(kBodySize));

// Continuous record: interval at bytes 5..6 (high byte first), <count> at byte 7, the codes
// from byte 8; exactly one body.
inline constexpr int kContinuousHeaderSize = 8;
inline constexpr int kContinuousMaxCodes = 56;
static_assert(kContinuousHeaderSize + kContinuousMaxCodes == static_cast<int>(kBodySize));

// Macro record: chunks of one body each; cycles at byte 5, delay mode at 6, automatic
// interval at 7..8 and the data length at 9..10 (high bytes first), then up to 53 bytes of
// the macro's data.
inline constexpr int kMacroLengthByte = 9;
inline constexpr int kMacroHeaderSize = 11;
inline constexpr int kMacroChunkData = 53;
inline constexpr int kMacroMaxDataLength = 0xFFFF; // the record's 16-bit length field
static_assert(kMacroHeaderSize + kMacroChunkData == static_cast<int>(kBodySize));
static_assert(kMacroLengthByte + 2 == kMacroHeaderSize);

// ----- backlight and counter pieces: 00 <marker> <n> then n data bytes -----

inline constexpr std::size_t kPieceCountByte = 2;
inline constexpr std::size_t kPieceHeaderSize = 3;
inline constexpr int kLightPieceSize = 61;
static_assert(kPieceCountByte + 1 == kPieceHeaderSize);
static_assert(kPieceHeaderSize + kLightPieceSize == kBodySize);
static_assert(kLightByteCount == 5 * kLightPieceSize + 19, "six pieces: 61 x 5 and 19");

// ----- version reply and firmware records: 00 <code> then 62 bytes -----

inline constexpr std::size_t kVersionTextBytes = 62;
inline constexpr std::size_t kFirmwareRecordBytes = 62;
static_assert(2 + kVersionTextBytes == kBodySize);
static_assert(2 + kFirmwareRecordBytes == kBodySize);
