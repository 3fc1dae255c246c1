#pragma once

// The numbers that make up key codes and device key codes, named once for the store, the
// key editor, its recorder and qorvantctl.
//
// Plain constants with no code behind them, so that the record tables can use them too.

// A key code is a Windows virtual-key code or one of the program's codes 256..511 (nine
// bits); a recorded list adds the release flag to the code of a released key.
inline constexpr int kKeyReleaseFlag = 512;
inline constexpr int kKeyCodeMask = 0x1FF;
static_assert(kKeyReleaseFlag == kKeyCodeMask + 1);

// Device key codes (one byte on the wire) that the program treats on their own.
inline constexpr int kHwMouseLeft = 130; // "Mouse Key Left"
inline constexpr int kHwMouseRight = 131;
inline constexpr int kHwMouseMiddle = 132;
inline constexpr int kHwWheelUp = 133;
inline constexpr int kHwWheelDown = 134;
inline constexpr int kHwFnFunction = 156; // the Fn key's function, on both layers at once
// Not a code the keyboard knows: the program sends it as two presses of the left button.
inline constexpr int kHwLeftDoubleClick = 199;
