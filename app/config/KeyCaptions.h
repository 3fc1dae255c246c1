#pragma once

// The caption of every key of the keyboard picture, by key index 1..108, the same in both
// languages. The main window labels its key areas with them, the statistics text and
// qorvantctl name keys by them, and the windows still to come pick keys by them.
//
// Plain constants with no code behind them, so that the record tables and the skin
// generator can use them without linking the store.

#include <array>

inline constexpr std::array<const char16_t*, 109> kKeyCaptions = {
    u"",          u"Esc",   u"F1",      u"F2",        u"F3",         u"F4",
    u"F5",        u"F6",    u"F7",      u"F8",        u"F9",         u"F10",
    u"F11",       u"F12",   u"~",       u"1",         u"2",          u"3",
    u"4",         u"5",     u"6",       u"7",         u"8",          u"9",
    u"0",         u"-",     u"+",       u"BackSpace", u"Tab",        u"Q",
    u"W",         u"E",     u"R",       u"T",         u"Y",          u"U",
    u"I",         u"O",     u"P",       u"[",         u"]",          u"\\",
    u"Caps Lock", u"A",     u"S",       u"D",         u"F",          u"G",
    u"H",         u"J",     u"K",       u"L",         u";",          u"'",
    u"Enter",     u"Shift", u"Z",       u"X",         u"C",          u"V",
    u"B",         u"N",     u"M",       u"<",         u">",          u"?",
    u"Shift",     u"Ctrl",  u"Win",     u"Alt",       u"Space",      u"Alt",
    u"Fn",        u"LMenu", u"Ctrl",    u"PrtScreen", u"ScrollLock", u"Pause",
    u"Insert",    u"Home",  u"PgUp",    u"Delete",    u"End",        u"PgDown",
    u"Up",        u"Left",  u"Down",    u"Right",     u"PlayPause",  u"PreviousTrack",
    u"NextTrack", u"Stop",  u"NumLock", u"KP/",       u"KP*",        u"KP-",
    u"KP7",       u"KP8",   u"KP9",     u"KP+",       u"KP4",        u"KP5",
    u"KP6",       u"KP1",   u"KP2",     u"KP3",       u"KP0",        u"KP.",
    u"KPEnter",
};

// The caption of key index 1..108; "" outside.
constexpr const char16_t* keyCaption(int keyIndex) {
    return keyIndex >= 1 && keyIndex < static_cast<int>(kKeyCaptions.size())
               ? kKeyCaptions[static_cast<std::size_t>(keyIndex)]
               : u"";
}

// The tip of key index 1..108: its caption, except for the keys whose caption does not
// say which of two alike keys is meant.
constexpr const char16_t* keyTip(int keyIndex) {
    switch (keyIndex) {
    case 68:
        return u"LWin";
    case 69:
        return u"LAlt";
    case 71:
        return u"RAlt";
    case 72:
        return u"RWin";
    case 73:
        return u"RightApp";
    case 74:
        return u"RCtrl";
    case 75:
        return u"PrintScreen";
    default:
        return keyCaption(keyIndex);
    }
}
