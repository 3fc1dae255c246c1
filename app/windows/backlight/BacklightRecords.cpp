/*
 * Builds the record tables of the backlight settings window and of the multi-key colour window,
 * command records first and the shared key areas after them. kRows describes the keyboard picture
 * row by row. fillLightKeyAreas expands kRows into one SkinButton per key index, so both windows
 * get identical key areas. fillBacklightRecords puts each command's button at i and its label at n
 * + i, then the key areas from kBacklightFirstKeyRecord. fillMultiColourRecords writes its four
 * command records by hand before the same key areas.
 */
#include "app/windows/backlight/BacklightRecords.h"

#include "app/config/KeyCaptions.h"

#include <initializer_list>

namespace {

// One key's horizontal extent in design pixels. A nonzero bottom lets a key end somewhere other
// than its row's bottom: key 99 runs from its row's top 208 down to 298, through the next row.
struct KeyArea {
    int key;
    int left;
    int right;
    int bottom = 0; // 0: the row's bottom
};

// The top and bottom shared by every key of a row, plus that row's keys in left-to-right order.
struct KeyRow {
    int top;
    int bottom;
    // The lists' backing arrays live as long as kRows, which has static storage.
    std::initializer_list<KeyArea> keys;
};

// The keyboard picture row by row: the main block, the navigation block with the top row's
// PrtScreen..Pause, and the media keys above the numeric pad.
// clang-format off
const KeyRow kRows[] = {
    {105, 150, {{1, 113, 157}, {2, 205, 247}, {3, 251, 293}, {4, 297, 339}, {5, 343, 385},
                {6, 411, 453}, {7, 457, 499}, {8, 503, 545}, {9, 549, 591}, {10, 617, 659},
                {11, 663, 705}, {12, 709, 751}, {13, 755, 797}, {75, 810, 853}, {76, 857, 900},
                {77, 904, 947}, {88, 956, 999}, {89, 1003, 1046}, {90, 1050, 1093},
                {91, 1097, 1140}}},
    {161, 204, {{14, 113, 155}, {15, 159, 201}, {16, 205, 247}, {17, 251, 293}, {18, 297, 339},
                {19, 343, 385}, {20, 389, 431}, {21, 435, 476}, {22, 480, 521}, {23, 525, 567},
                {24, 571, 613}, {25, 617, 659}, {26, 663, 705}, {27, 709, 797}, {78, 810, 853},
                {79, 857, 900}, {80, 904, 947}, {92, 956, 999}, {93, 1003, 1046},
                {94, 1050, 1093}, {95, 1097, 1140}}},
    {208, 251, {{28, 113, 180}, {29, 184, 226}, {30, 230, 272}, {31, 276, 318}, {32, 322, 364},
                {33, 368, 410}, {34, 414, 456}, {35, 460, 502}, {36, 506, 548}, {37, 552, 594},
                {38, 598, 640}, {39, 644, 686}, {40, 690, 732}, {41, 736, 797}, {81, 810, 853},
                {82, 857, 900}, {83, 904, 947}, {96, 956, 999}, {97, 1003, 1046},
                {98, 1050, 1093}, {99, 1097, 1140, 298}}},
    {255, 298, {{42, 113, 196}, {43, 200, 242}, {44, 246, 288}, {45, 292, 334}, {46, 338, 380},
                {47, 384, 426}, {48, 430, 472}, {49, 476, 518}, {50, 522, 564}, {51, 568, 610},
                {52, 614, 656}, {53, 660, 702}, {54, 706, 797}, {100, 956, 999},
                {101, 1003, 1046}, {102, 1050, 1093}}},
    {302, 345, {{55, 113, 222}, {56, 226, 268}, {57, 272, 314}, {58, 318, 360}, {59, 364, 406},
                {60, 410, 452}, {61, 456, 498}, {62, 502, 544}, {63, 548, 590}, {64, 594, 636},
                {65, 640, 682}, {66, 686, 797}, {84, 857, 900}, {103, 956, 999},
                {104, 1003, 1046}, {105, 1050, 1093}, {108, 1097, 1140, 392}}},
    {349, 395, {{67, 113, 166}, {68, 170, 223}, {69, 227, 280}, {70, 284, 573}, {71, 577, 629},
                {72, 633, 685}, {73, 689, 741}, {74, 745, 797}, {85, 810, 853, 394},
                {86, 857, 900, 394}, {87, 904, 947, 394}, {106, 956, 1046, 392},
                {107, 1050, 1093, 392}}},
};
// clang-format on

} // namespace

// Every key index 1..108 appears exactly once in kRows, so all 108 records from `records` on are
// written, each exactly once. Key k lands at records[k - 1] whatever row lists it, so the areas
// end up in key order: key 75 goes to records[74] with id 174.
void fillLightKeyAreas(SkinButton* records) {
    for (const KeyRow& row : kRows) {
        for (const KeyArea& k : row.keys) {
            SkinButton& b = records[k.key - 1];
            b.id = kLightFirstKey - 1 + k.key;
            b.key = k.key;
            // A bottom of 0 takes the row's bottom; key 99 gets {1097, 208, 1140, 298}, key 98
            // gets {1050, 208, 1093, 251}.
            b.rect = {k.left, row.top, k.right, k.bottom ? k.bottom : row.bottom};
            setSkinText(b.caption, keyCaption(k.key), keyCaption(k.key));
            setSkinText(b.tip, keyTip(k.key), keyTip(k.key));
        }
    }
}

// `b` must hold at least kBacklightFirstKeyRecord + 108 records.
void fillBacklightRecords(SkinButton* b) {
    struct Command {
        int id;
        SkinRect button;
        SkinRect label;
        const char16_t* zh;
        const char16_t* en;
        // Only Multi Key sets buttonEn, so its button reads "MultiKey" while its label reads
        // "Multi Key".
        const char16_t* buttonEn; // the button's own caption, where it differs
    };
    // clang-format off
    const Command commands[] = {
        {kLightClose, {1218, 12, 1238, 37}, {550, 13, 702, 45}, u"背光设置面板", u"BackLight Settings", nullptr},
        {kLightRead, {516, 420, 601, 454}, {521, 428, 603, 454}, u"读取背光", u"Read", nullptr},
        {kLightDefault, {223, 420, 308, 454}, {228, 428, 310, 454}, u"恢复默认", u"Default", nullptr},
        {kLightWrite, {614, 420, 699, 454}, {619, 428, 701, 454}, u"写入背光", u"Write", nullptr},
        {kLightCancel, {809, 420, 894, 454}, {814, 428, 896, 454}, u"取消", u"Cancel", nullptr},
        {kLightOk, {712, 420, 797, 454}, {717, 428, 799, 454}, u"确定", u"OK", nullptr},
        {kLightSetAll, {321, 420, 406, 454}, {326, 428, 408, 454}, u"全域设置", u"Set All", nullptr},
        {kLightMultiKey, {419, 420, 504, 454}, {424, 428, 506, 454}, u"多键设置", u"Multi Key", u"MultiKey"},
    };
    // clang-format on
    constexpr std::size_t n = sizeof commands / sizeof commands[0];
    // Eight commands give eight buttons plus eight labels. This static_assert stops compilation if
    // a command is added without moving the key areas.
    static_assert(2 * n == kBacklightFirstKeyRecord);
    // A command's button takes the click; its label, with the same id, draws the caption.
    // Tips carry the Chinese name, as in every other window.
    for (std::size_t i = 0; i < n; ++i) {
        // Buttons fill records 0..7 and labels 8..15: kLightRead's button is b[1] and its label
        // b[9].
        const Command& c = commands[i];
        if (c.id == kLightClose) // no caption of its own: its label is the window's title
            fillSkinRecord(b[i], c.id, false, u"", u"", u"关闭", c.button);
        else
            fillSkinRecord(b[i], c.id, false, c.zh, c.buttonEn ? c.buttonEn : c.en, c.zh, c.button);
        // The label always takes the plain English name, never buttonEn.
        fillSkinRecord(b[n + i], c.id, true, c.zh, c.en, c.zh, c.label);
    }
    // The key areas take records 16..123.
    fillLightKeyAreas(b + kBacklightFirstKeyRecord);
}

// Records 0 and 1 are the buttons and 2 and 3 their labels; the close label carries the window's
// title.
void fillMultiColourRecords(SkinButton* b) {
    fillSkinRecord(b[0], kMultiClose, false, u"", u"", u"关闭", {1205, 9, 1238, 45});
    fillSkinRecord(b[1], kMultiSetColour, false, u"设置", u"Set Color", u"设置",
                   {570, 46, 682, 80});
    fillSkinRecord(b[2], kMultiClose, true, u"多键设置面板", u"Set Multi Key", u"多键设置面板",
                   {550, 13, 702, 45});
    fillSkinRecord(b[3], kMultiSetColour, true, u"设置", u"Set Color", u"设置", {570, 53, 682, 80});
    // Keeps the four records above ending exactly where the key areas begin.
    static_assert(kMultiColourFirstKeyRecord == 4);
    fillLightKeyAreas(b + kMultiColourFirstKeyRecord);
}
