/*
 * Holds the fixed geometry and names of the virtual keyboard's keys and turns them into skin
 * records. kKeys lists 104 keys, each with its device key code, caption, rectangle and an optional
 * tip. fillVirtualRecords first writes six records for the close mark, the OK and Cancel buttons,
 * the title and the button captions. It then writes one record per key into slots 6..109, which
 * together make up kVirtualRecordCount.
 */
#include "app/windows/virtualkeyboard/VirtualRecords.h"

namespace {

// One key of the on-screen keyboard; rect is given as left, top, right, bottom in design pixels.
struct KeyRow {
    int code; // device key code
    const char16_t* name;
    SkinRect rect;
    // When tip is null, fillVirtualRecords uses the name as the tip.
    const char16_t* tip = nullptr; // where the name does not say which of two keys
};

// The keys in picking order: the main block row by row, the navigation block, the
// numeric pad. The power keys (device key codes 75..77) have no place on it.
constexpr int kNavCol[] = {622, 656, 660, 694, 698, 732};
// Each pair of values is one column's left and right edge. There are three columns for the
// navigation block and four for the numeric pad.
constexpr int kPadCol[] = {756, 790, 794, 828, 832, 866, 870, 904};

// column must be 0..2, because it reads the pair at 2*column. For example, nav(2, 65, 98) gives
// {698, 65, 732, 98}, the Pause key.
constexpr SkinRect nav(int column, int top, int bottom) {
    return {kNavCol[2 * column], top, kNavCol[2 * column + 1], bottom};
}
// column must be 0..3. For example, pad(3, 141, 211) gives {870, 141, 904, 211}, a KP+ key two
// rows tall. KP0 is written out in full because it spans pad columns 0 and 1.
constexpr SkinRect pad(int column, int top, int bottom) {
    return {kPadCol[2 * column], top, kPadCol[2 * column + 1], bottom};
}

// clang-format off
const KeyRow kKeys[kVirtualKeyCount] = {
    {1, u"Esc", {30, 65, 63, 98}},
    {2, u"F1", {106, 65, 139, 98}},
    {3, u"F2", {144, 65, 177, 98}},
    {4, u"F3", {182, 65, 215, 98}},
    {5, u"F4", {220, 65, 253, 98}},
    {6, u"F5", {279, 65, 312, 98}},
    {7, u"F6", {317, 65, 350, 98}},
    {8, u"F7", {355, 65, 388, 98}},
    {9, u"F8", {393, 65, 426, 98}},
    {10, u"F9", {451, 65, 484, 98}},
    {11, u"F10", {489, 65, 522, 98}},
    {12, u"F11", {527, 65, 560, 98}},
    {13, u"F12", {565, 65, 598, 98}},

    {14, u"~", {30, 103, 63, 136}},
    {15, u"1", {68, 103, 101, 136}},
    {16, u"2", {106, 103, 139, 136}},
    {17, u"3", {144, 103, 177, 136}},
    {18, u"4", {183, 103, 216, 136}},
    {19, u"5", {221, 103, 254, 136}},
    {20, u"6", {259, 103, 292, 136}},
    {21, u"7", {297, 103, 330, 136}},
    {22, u"8", {335, 103, 368, 136}},
    {23, u"9", {373, 103, 406, 136}},
    {24, u"0", {412, 103, 445, 136}},
    {25, u"-", {450, 103, 483, 136}},
    {26, u"+", {488, 103, 521, 136}},
    {27, u"BackSpace", {525, 103, 598, 136}},

    {28, u"Tab", {30, 141, 84, 174}},
    {29, u"Q", {89, 141, 122, 174}},
    {30, u"W", {127, 141, 160, 174}},
    {31, u"E", {165, 141, 198, 174}},
    {32, u"R", {203, 141, 236, 174}},
    {33, u"T", {242, 141, 275, 174}},
    {34, u"Y", {280, 141, 313, 174}},
    {35, u"U", {318, 141, 351, 174}},
    {36, u"I", {356, 141, 389, 174}},
    {37, u"O", {394, 141, 427, 174}},
    {38, u"P", {432, 141, 465, 174}},
    {39, u"[", {470, 141, 503, 174}},
    {40, u"]", {508, 141, 541, 174}},
    {41, u"\\", {546, 141, 598, 174}},

    {42, u"Caps Lock", {30, 179, 93, 211}},
    {43, u"A", {97, 178, 130, 211}},
    {44, u"S", {135, 178, 168, 211}},
    {45, u"D", {173, 178, 207, 211}},
    {46, u"F", {212, 178, 245, 211}},
    {47, u"G", {250, 178, 283, 211}},
    {48, u"H", {288, 178, 321, 211}},
    {49, u"J", {326, 178, 359, 211}},
    {50, u"K", {364, 178, 397, 211}},
    {51, u"L", {402, 178, 435, 211}},
    {52, u";", {440, 178, 474, 211}},
    {53, u"'", {478, 178, 512, 211}},
    {54, u"Enter", {516, 178, 598, 211}},

    {55, u"Shift", {30, 215, 115, 248}},
    {56, u"Z", {120, 215, 153, 248}},
    {57, u"X", {158, 215, 191, 248}},
    {58, u"C", {196, 215, 230, 248}},
    {59, u"V", {234, 215, 268, 248}},
    {60, u"B", {272, 215, 306, 248}},
    {61, u"N", {310, 215, 344, 248}},
    {62, u"M", {348, 215, 382, 248}},
    {63, u"<", {386, 215, 420, 248}},
    {64, u">", {425, 215, 459, 248}},
    {65, u"?", {463, 215, 497, 248}},
    {66, u"Shift", {502, 215, 598, 248}},

    {67, u"Ctrl", {30, 252, 75, 285}},
    {68, u"Win", {80, 252, 125, 285}, u"LWin"},
    {69, u"Alt", {130, 252, 175, 285}, u"LAlt"},
    {70, u"Space", {180, 252, 398, 285}},
    {71, u"Alt", {403, 252, 448, 285}, u"RAlt"},
    {72, u"Win", {453, 252, 498, 285}, u"RWin"},
    {73, u"Menu", {503, 252, 548, 285}, u"App"},
    {74, u"Ctrl", {553, 252, 598, 285}, u"RCtrl"},

    {78, u"PrtScreen", nav(0, 65, 98), u"PrintScreen"},
    {79, u"ScrollLock", nav(1, 65, 98)},
    {80, u"Pause", nav(2, 65, 98)},
    {81, u"Insert", nav(0, 103, 136)},
    {82, u"Home", nav(1, 103, 136)},
    {83, u"PgUp", nav(2, 103, 136)},
    {84, u"Delete", nav(0, 141, 174)},
    {85, u"End", nav(1, 141, 174)},
    {86, u"PgDown", nav(2, 141, 174)},
    {87, u"Up", nav(1, 215, 248)},
    {88, u"Left", nav(0, 252, 285)},
    {89, u"Down", nav(1, 252, 285)},
    {90, u"Right", nav(2, 252, 285)},

    {91, u"NumLock", pad(0, 103, 136)},
    {92, u"KP/", pad(1, 103, 136)},
    {93, u"KP*", pad(2, 103, 136)},
    {94, u"KP7", pad(0, 141, 174)},
    {95, u"KP8", pad(1, 141, 174)},
    {96, u"KP9", pad(2, 141, 174)},
    {97, u"KP4", pad(0, 178, 211)},
    {98, u"KP5", pad(1, 178, 211)},
    {99, u"KP6", pad(2, 178, 211)},
    {100, u"KP1", pad(0, 215, 248)},
    {101, u"KP2", pad(1, 215, 248)},
    {102, u"KP3", pad(2, 215, 248)},
    {103, u"KP0", {756, 252, 828, 285}},
    {104, u"KP.", pad(2, 252, 285)},
    {105, u"KP-", pad(3, 103, 136)},
    {106, u"KP+", pad(3, 141, 211)},
    {107, u"KPEnter", pad(3, 215, 285)},
};
// clang-format on

} // namespace

// b must hold at least kVirtualRecordCount records. Slots 0..5 take the fixed records in the order
// below, and the key loop relies on that to start at slot 6.
void fillVirtualRecords(SkinButton* b) {
    // The commands' tips carry their Chinese names, as in every other window.
    fillSkinRecord(b[0], kVirtualClose, false, u"", u"", u"关闭", {893, 12, 916, 35});
    fillSkinRecord(b[1], kVirtualOk, false, u"确定", u"OK", u"确定", {570, 304, 652, 338});
    fillSkinRecord(b[2], kVirtualCancel, false, u"取消", u"Cancel", u"取消", {667, 304, 752, 338});
    fillSkinRecord(b[3], kVirtualClose, true, u"虚拟键盘", u"Virtual Keyboard", u"虚拟键盘",
                   {400, 17, 540, 37});
    // Only the title record gets a larger font.
    b[3].fontSize = 17;
    fillSkinRecord(b[4], kVirtualOk, true, u"确定", u"OK", u"确定", {570, 312, 652, 338});
    fillSkinRecord(b[5], kVirtualCancel, true, u"取消", u"Cancel", u"取消", {667, 312, 752, 338});

    // The key with table index i goes to slot 6+i with id 100+i. For example, PrtScreen (index 74)
    // lands in slot 80 with id 174 and key 78. The last key lands in slot 109 with id 203, which
    // matches kVirtualLastKey.
    for (int i = 0; i < kVirtualKeyCount; ++i) {
        const KeyRow& k = kKeys[i];
        SkinButton& r = b[6 + i];
        r.id = kVirtualFirstKey + i;
        r.key = k.code;
        r.rect = k.rect;
        // Keys use the same caption in both languages.
        setSkinText(r.caption, k.name, k.name);
        // For example, the right Win key shows "Win" but its tip reads "RWin".
        const char16_t* tip = k.tip ? k.tip : k.name;
        setSkinText(r.tip, tip, tip);
    }
}
