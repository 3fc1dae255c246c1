#pragma once

// What the key editor lets a list hold and a number take; qorvantctl edits keys by the
// same rules. Plain constants with no code behind them.

// A combination and an emulation hold 6 keys; a macro 1600 items with the automatic delay
// (a byte each on the keyboard) and 799 with recorded delays (400 keys with their delays,
// four bytes each, the last delay implied).
inline constexpr int kEditorMaxComboKeys = 6;
inline constexpr int kEditorMaxEmulationKeys = 6;
inline constexpr int kEditorMaxMacroItemsAuto = 1600;
inline constexpr int kEditorMaxMacroItemsRecorded = 799;
// A delay item (16 bits on the wire), the play cycles (a byte, at least one), the automatic
// delay and the emulation's interval.
inline constexpr int kEditorMaxDelayMs = 65535;
inline constexpr int kEditorMaxCycles = 255;
inline constexpr int kEditorMaxAutoDelayMs = 60000;
inline constexpr int kEditorMaxEmulationDelayMs = 6000;
