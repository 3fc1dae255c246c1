/*
 * Builds every skin record of the key editor into one caller-supplied array and answers the id and
 * layout questions the window and its focus code ask about them. A Filler appends records in
 * order: the common frame first, then the single/combo, macro and emulation panels, then the four
 * code grids built from the code tables, and any slots left over are reset to empty records. Each
 * code-table entry ties a record id to the device code stored in that record's action. The other
 * functions map an id to its category, entry or role, or give a category's rows, scroll bars and
 * edit rectangles in design pixels.
 */
#include "app/windows/keyeditor/KeyEditorRecords.h"

#include "app/config/KeyCodes.h"
#include "app/config/ModelTable.h"

#include <iterator>

namespace {

// clang-format off
const EditorCode kMediaCodes[] = {
    {401, 115, u"播放器", u"Media Select", 0, nullptr, nullptr},
    {402, 111, u"播放/暂停", u"Play/Pause", 0, nullptr, nullptr},
    {403, 110, u"停止", u"Stop", 0, nullptr, nullptr},
    {404, 108, u"下一首", u"Next Track", 0, nullptr, nullptr},
    {405, 109, u"上一首", u"Previous Track", 0, nullptr, nullptr},
    {406, 114, u"音量减小", u"Volume Down", 0, nullptr, nullptr},
    {407, 113, u"音量加大", u"Volume Up", 0, nullptr, nullptr},
    {408, 112, u"静音", u"Mute", 0, nullptr, nullptr},
    {409, 121, u"后退", u"WWW Back", 0, nullptr, nullptr},
    {410, 122, u"前进", u"WWW Forward", 0, nullptr, nullptr},
    {411, 123, u"停止", u"WWW Stop", 0, nullptr, nullptr},
    {412, 124, u"刷新", u"WWW Refresh", 0, nullptr, nullptr},
    {413, 125, u"收藏夹", u"WWW Favorites", 0, nullptr, nullptr},
    {414, 119, u"搜索", u"WWW Search", 0, nullptr, nullptr},
    {415, 116, u"邮件", u"E-mail", 0, nullptr, nullptr},
    {416, 120, u"主页", u"WWW Home", 0, nullptr, nullptr},
    {417, 118, u"资源管理器", u"My Computer", 0, nullptr, nullptr},
    {418, 117, u"计算器", u"Calculator", 0, nullptr, nullptr},
};

// Each mouse entry also names a caption label id; fillCodes adds those labels after all hot areas,
// over the same rectangle, because this table uses the default labelTop.
const EditorCode kMouseCodes[] = {
    {.id = 502, .hwCode = 126, .label = 552, .captionZh = u"左移", .captionEn = u"Move Left"},
    {.id = 503, .hwCode = 127, .label = 553, .captionZh = u"右移", .captionEn = u"Move Right"},
    {.id = 504, .hwCode = 128, .label = 554, .captionZh = u"上移", .captionEn = u"Move Up"},
    {.id = 505, .hwCode = 129, .label = 555, .captionZh = u"下移", .captionEn = u"Move Down"},
    {.id = 506, .hwCode = kHwMouseLeft, .label = 556, .captionZh = u"左键", .captionEn = u"Left Click"},
    {.id = 507, .hwCode = kHwMouseRight, .label = 557, .captionZh = u"右键", .captionEn = u"Right Click"},
    {.id = 508, .hwCode = kHwMouseMiddle, .label = 558, .captionZh = u"中键", .captionEn = u"Middle Click"},
    {.id = 509, .hwCode = kHwWheelUp, .label = 559, .captionZh = u"滚轮前翻", .captionEn = u"Wheel Up"},
    {.id = 510, .hwCode = kHwWheelDown, .label = 560, .captionZh = u"滚轮后翻", .captionEn = u"Wheel Down"},
    {.id = 511, .hwCode = kHwLeftDoubleClick, .label = 561, .captionZh = u"左键双击", .captionEn = u"Left Double Click"},
    {.id = 512, .hwCode = 158, .label = 562, .captionZh = u"单元时间", .captionEn = u"Uint Time"},
    {.id = 513, .hwCode = 157, .label = 563, .captionZh = u"单元像素", .captionEn = u"Uint Pixel"},
    {.id = 514, .hwCode = 173, .label = 564, .captionZh = u"首延迟", .captionEn = u"First Delay"},
};

const EditorCode kFunctionCodes[] = {
    {601, 170, u"蓝牙设备3", u"Bluetooth device3", 0, nullptr, nullptr},
    {602, 169, u"蓝牙设备2", u"Bluetooth device2", 0, nullptr, nullptr},
    {603, 168, u"蓝牙设备1", u"Bluetooth device1", 0, nullptr, nullptr},
    {604, 167, u"有线/无线切换", u"Wire/Wireless Exchange", 0, nullptr, nullptr},
    {605, 151, u"按键触发行程切换", u"Adjust Trigger Point", 0, nullptr, nullptr},
    {607, 171, u"游戏模式", u"Game mode", 0, nullptr, nullptr},
    {608, 172, u"节能模式", u"ECO mode", 0, nullptr, nullptr},
    {609, 155, u"Win/Mac系统切换", u"Win/Mac System Exchange", 0, nullptr, nullptr},
    {610, 153, u"锁Win", u"Win Lock", 0, nullptr, nullptr},
    {611, 154, u"锁Fn", u"Fn Lock", 0, nullptr, nullptr},
    {612, 150, u"锁键盘", u"Keyboard Lock", 0, nullptr, nullptr},
    {613, 174, u"按键击打速率", u"Key Repeat Rate", 0, nullptr, nullptr},
    {614, 175, u"按键响应延迟", u"Key Response Delay", 0, nullptr, nullptr},
    {616, 156, u"FN键,按键的2个层须同时设置", u"FN key,Key's 2 layer must be set to FN", 0, nullptr, nullptr},
    {617, 159, u"可编程键盘", u"Programmable Keyboard", 0, nullptr, nullptr},
    {618, 152, u"Caps/Ctrl切换", u"Caps/Ctrl Exchange", 0, nullptr, nullptr},
    {620, 137, u"演示", u"Demonstrate", 0, nullptr, nullptr},
    {621, 138, u"流星雨", u"Star shower", 0, nullptr, nullptr},
    {622, 139, u"涟漪", u"Riffle", 0, nullptr, nullptr},
    {623, 144, u"背光亮度-", u"Backlight Lighteness-", 0, nullptr, nullptr},
    {624, 145, u"背光亮度+", u"Backlight Lighteness+", 0, nullptr, nullptr},
    {625, 160, u"背光录制1", u"Backlight Record1", 0, nullptr, nullptr},
    {626, 161, u"背光录制2", u"Backlight Record2", 0, nullptr, nullptr},
    {627, 162, u"背光录制3", u"Backlight Record3", 0, nullptr, nullptr},
    {628, 163, u"背光录制4", u"Backlight Record4", 0, nullptr, nullptr},
    {630, 135, u"背光开关", u"Backlight switch", 0, nullptr, nullptr},
    {631, 141, u"背光呼吸", u"Backlight Breathe", 0, nullptr, nullptr},
    {632, 136, u"背光自定义", u"Backlight Macro", 0, nullptr, nullptr},
    {633, 143, u"频率+", u"Breathe Frequence+", 0, nullptr, nullptr},
    {634, 142, u"频率-", u"Breathe Frequence-", 0, nullptr, nullptr},
    {635, 140, u"演示暂停", u"Demo Stop", 0, nullptr, nullptr},
    {636, 148, u"背景颜色切换", u"Back Color Exchange", 0, nullptr, nullptr},
    {637, 164, u"背光录制5", u"Backlight Record5", 0, nullptr, nullptr},
    {638, 165, u"背光录制6", u"Backlight Record6", 0, nullptr, nullptr},
};

// The power entries are the only shown ones with tip texts, so fillCodes captions their hot areas
// with the tip and they alone answer yes to editorIdHasToolTip; their labels sit lower, at top
// 166.
const EditorCode kPowerCodes[] = {
    {701, 75, u"唤醒", u"WakeUp", 751, u"唤醒", u"Wake"},
    {702, 76, u"睡眠", u"Sleep", 752, u"睡眠", u"Sleep"},
    {703, 77, u"电源", u"Power", 753, u"电源", u"Power"},
};
// clang-format on

// Columns of the Function icons; the four rows start at these tops.
int functionColumn(int id) {
    // Indexed by id - kEditorFirstFunction. The -1 slots are ids that have no entry in
    // kFunctionCodes (606, 615, 619, 629), so fillCodes never places them. Example: 612 is index
    // 11, column 2, left 36 + 53 * 2 = 142.
    static const int kColumns[] = {0, 1, 2, 3, 4, -1, 5, 6, 7,     // 601..609
                                   0, 1, 2, 3, 4, -1, 5, 6, 7, -1, // 610..619
                                   0, 1, 2, 3, 4, 5,  6, 7, 8, -1, // 620..629
                                   0, 1, 2, 3, 4, 5,  6, 7, 8};    // 630..638
    return kColumns[id - kEditorFirstFunction];
}
int functionTop(int id) {
    // Four icon rows by id range: 601..609 at 112, 610..618 at 155, 620..628 at 220 and 630..638
    // at 265.
    if (id <= 609)
        return 112;
    if (id <= 618)
        return 155;
    if (id <= 628)
        return 220;
    return 265;
}

// Colour of the Stop Rec captions and of the checked single/combo mode captions.
constexpr SkinColor kGreen{0, 255, 0};

// Appends records to the array one after another; count is how many slots have been filled and
// becomes the start of the unused tail.
class Filler {
public:
    explicit Filler(SkinButton* b) : buttons(b) {}

    // A hot area with a caption. Every record starts with the tip text "tip" in both languages;
    // fillCodes overwrites it for entries that have their own tips.
    SkinButton& hot(int id, SkinRect rect, const char16_t* zh = u"", const char16_t* en = u"") {
        SkinButton& b = next(id, rect);
        setSkinText(b.caption, zh, en);
        setSkinText(b.tip, u"tip", u"tip");
        return b;
    }
    // A non-clickable caption; the focus code gives labels the StaticText role and group 0.
    SkinButton& label(int id, SkinRect rect, const char16_t* zh, const char16_t* en) {
        SkinButton& b = next(id, rect);
        b.isLabel = 1;
        setSkinText(b.caption, zh, en);
        setSkinText(b.tip, u"tip", u"tip");
        return b;
    }
    // A labelled button: the hot area, then its caption a little lower in the same span.
    void button(int id, SkinRect rect, int labelId, int labelTop, const char16_t* zh,
                const char16_t* en) {
        // Hot area and label share left, right and bottom, and only the label's top moves down to
        // labelTop, so the text sits lower inside the clickable span.
        hot(id, rect, zh, en);
        label(labelId, {rect.left, labelTop, rect.right, rect.bottom}, zh, en);
    }
    // A record button: "Record", and "Stop Rec" in green shown only while capturing.
    void recordButton(int id, SkinRect rect, int recordLabel, int stopLabel, int labelTop) {
        button(id, rect, recordLabel, labelTop, u"开始录制", u"Record");
        // Shares the Record label's rectangle, so only one of the two captions is shown at a time;
        // it starts with its caption off.
        SkinButton& stop = label(stopLabel, {rect.left, labelTop, rect.right, rect.bottom},
                                 u"停止录制", u"Stop Rec");
        stop.textColor = kGreen;
        stop.showCaption = 0;
    }
    // Rows of a list: text records, font 11, left-aligned, captions filled when painting.
    void rows(int firstId, int count, int left, int right, int top, int pitch, int height) {
        // Example for the combo list, rows(firstComboRow, 6, 214, 355, 136, 16, 15): the third row
        // (i = 2) spans top 168 to bottom 183, leaving a one-pixel gap before the next row at 184.
        for (int i = 0; i < count; ++i) {
            SkinButton& b =
                hot(firstId + i, {left, top + pitch * i, right, top + pitch * i + height});
            // Rows start with empty captions in both languages; the window fills them from the
            // working lists when painting.
            b.caption = {{"zh-CN", u""}, {"en-US", u""}};
            b.isListText = 1;
            b.fontSize = 11;
            b.textFormat = 0;
        }
    }
    std::size_t used() const { return count; }

private:
    // Overwrites the slot with a fresh SkinButton, so nothing from an earlier fill survives in a
    // reused array.
    SkinButton& next(int id, SkinRect rect) {
        SkinButton& b = buttons[count++];
        b = SkinButton{};
        b.id = id;
        b.rect = rect;
        return b;
    }
    SkinButton* buttons;
    std::size_t count = 0;
};

void fillCommon(Filler& f) {
    // Title, seven tabs, close mark and the bottom buttons; these records are present for every
    // category.
    f.label(kEditorTitle, {1, 12, 573, 33}, u"按键设置面板", u"Key Settings").fontSize = 17;
    const char16_t* tabs[][2] = {{u"单/组合键", u"Single/Com"}, {u"宏定义", u"Macro"},
                                 {u"模拟击键", u"Emulate"},     {u"多媒体", u"Multimedia"},
                                 {u"鼠标", u"Mouse"},           {u"操控键", u"Function"},
                                 {u"电源键", u"Power"}};
    for (int i = 0; i < kKeyEditorCategoryCount; ++i) {
        // Tabs are 77 wide on a 78 pitch: the seventh (i = 6) spans 486..563.
        const int left = 18 + 78 * i;
        f.button(kEditorFirstTab + i, {left, 48, left + 77, 80}, kEditorFirstTabLabel + i, 56,
                 tabs[i][0], tabs[i][1]);
    }
    f.hot(kEditorClose, {545, 10, 565, 30}, u"关闭", u"Close");
    // The Default caption starts a little right of its button.
    f.hot(kEditorDefault, {33, 320, 117, 353}, u"恢复默认", u"Default");
    // The Default label is its own record, not made by button(), because its left edge (37)
    // differs from the hot area's (33).
    f.label(kEditorDefaultLabel, {37, 328, 117, 353}, u"恢复默认", u"Default");
    f.button(kEditorClear, {130, 320, 212, 353}, kEditorClearLabel, 328, u"清空配置", u"Clear");
    f.button(kEditorOk, {365, 320, 449, 353}, kEditorOkLabel, 328, u"确定", u"OK");
    f.button(kEditorCancel, {462, 320, 544, 353}, kEditorCancelLabel, 328, u"取消", u"Cancel");
}

void fillSingleCombo(Filler& f) {
    // The single key.
    f.hot(kEditorSingleMode, {50, 100, 110, 125}, u"单键", u"Single").checked = 1;
    f.label(kEditorSingleModeLabel, {70, 104, 130, 125}, u"单键", u"Single").checkedTextColor =
        kGreen;
    f.hot(kEditorComboMode, {210, 100, 275, 125}, u"组合键", u"Combo");
    f.label(kEditorComboModeLabel, {230, 104, 275, 125}, u"组合键", u"Combo").checkedTextColor =
        kGreen;
    f.button(kEditorPressAKey, {45, 135, 160, 155}, kEditorPressAKeyLabel, 135, u"请输入一个单键：",
             u"Press a key:");
    f.label(kEditorSingleKeyName, {48, 166, 160, 188}, u"-- --", u"-- --");
    f.recordButton(kEditorRecordSingle, {43, 204, 165, 238}, kEditorRecordSingleLabel,
                   kEditorStopSingleLabel, 212);
    f.button(kEditorVirtualSingle, {43, 242, 165, 278}, kEditorVirtualSingleLabel, 250,
             u"虚拟键盘输入", u"Virtual Key Input");

    // The combination.
    f.label(kEditorComboRecordTitle, {378, 118, 522, 134}, u"录制框", u"Record List").textFormat =
        0;
    // Three item rows of the combination being recorded; these are the rows editorItemRows reports
    // for category 1.
    f.rows(kEditorFirstComboItem, 3, 378, 522, 136, 16, 15);
    f.recordButton(kEditorRecordCombo, {375, 204, 525, 238}, kEditorRecordComboLabel,
                   kEditorStopComboLabel, 212);
    f.button(kEditorVirtualCombo, {375, 242, 525, 278}, kEditorVirtualComboLabel, 250,
             u"虚拟键盘输入", u"Virtual Key Input");

    // The Combo List.
    f.label(kEditorComboListTitle, {214, 118, 355, 134}, u"组合键列表", u"Combo List");
    // Six library rows, the row count editorLibraryPanel and the library bar's third value give
    // for category 1.
    f.rows(kEditorFirstComboRow, 6, 214, 355, 136, 16, 15);
    f.button(kEditorComboNew, {220, 242, 280, 278}, kEditorComboNewLabel, 250, u"新建", u"New");
    f.button(kEditorComboRemove, {290, 242, 350, 278}, kEditorComboRemoveLabel, 250, u"删除",
             u"Delete");
}

void fillLibraryPanel(Filler& f, int titleId, const char16_t* zh, const char16_t* en, int firstRow,
                      int newId, int newLabel, int removeId, int removeLabel) {
    f.label(titleId, {37, 95, 178, 111}, zh, en);
    // Nine rows on a 14-pixel pitch: the last one spans 226..239, above the New and Remove buttons
    // at 258.
    f.rows(firstRow, 9, 37, 178, 114, 14, 13);
    f.button(newId, {45, 258, 105, 288}, newLabel, 264, u"新建", u"New");
    f.button(removeId, {114, 258, 174, 288}, removeLabel, 264, u"删除", u"Remove");
}

void fillMacro(Filler& f) {
    fillLibraryPanel(f, kEditorMacroListTitle, u"宏列表", u"Macro List", kEditorFirstMacroRow,
                     kEditorMacroNew, kEditorMacroNewLabel, kEditorMacroRemove,
                     kEditorMacroRemoveLabel);

    f.label(kEditorMacroRecordTitle, {213, 95, 355, 111}, u"录制框", u"Record List").textFormat = 0;
    f.rows(kEditorFirstMacroItem, 9, 213, 355, 114, 14, 13);
    f.hot(kEditorPlayTimes, {390, 115, 405, 130}, u"次数播放", u"Times Play");
    f.label(kEditorPlayTimesLabel, {407, 111, 475, 129}, u"次数播放", u"Times Play");
    f.label(kEditorTimesUnit, {522, 111, 580, 129}, u"次", u"times");
    f.hot(kEditorPlayWhileHeld, {390, 135, 405, 150}, u"按下播放，释放停止",
          u"Press play, release stop");
    f.label(kEditorPlayWhileHeldLabel, {407, 132, 570, 150}, u"按下播放，释放停止",
            u"Press play, release stop");
    f.hot(kEditorPlayToggle, {390, 155, 405, 170}, u"按键开/关播放", u"Press to play/stop");
    f.label(kEditorPlayToggleLabel, {407, 153, 520, 171}, u"按键开/关播放", u"Press to play/stop");
    f.hot(kEditorAutoDelay, {390, 175, 405, 190}, u"自动延时", u"Auto delay");
    f.label(kEditorAutoDelayLabel, {407, 174, 475, 192}, u"自动延时", u"Auto delay");
    // The ms unit uses the same id as the Auto delay caption; findButton and record answer with
    // the first record of an id, which here is the caption.
    f.label(kEditorAutoDelayLabel, {522, 174, 580, 192}, u"毫秒", u"ms");
    f.hot(kEditorRecordedDelay, {390, 195, 405, 210}, u"记录延时", u"Record delay");
    f.label(kEditorRecordedDelayLabel, {407, 195, 510, 213}, u"记录延时", u"Record delay");
    f.recordButton(kEditorRecordMacro, {385, 215, 539, 248}, kEditorRecordMacroLabel,
                   kEditorStopMacroLabel, 224);
    SkinButton& tip = f.label(
        kEditorMacroTip, {230, 254, 539, 308},
        u"温馨提示：录制框中单击鼠标右键可插入鼠标功能\n录制框中选中延时参数并双击鼠标左键可对其编"
        u"辑",
        u"Tip:Right of mouse click to insert mouse actions in\nrecord list. Select delay parameter "
        u"and double click\nleft of mouse to edit in record list.");
    // Text format 4 with font 12 so the two or three lines of either language fit in the
    // 54-pixel-tall tip area.
    tip.textFormat = 4;
    tip.fontSize = 12; // three lines in the space of the tip
}

void fillEmulate(Filler& f) {
    fillLibraryPanel(f, kEditorEmuListTitle, u"模拟击键列表", u"Emu List", kEditorFirstEmuRow,
                     kEditorEmuNew, kEditorEmuNewLabel, kEditorEmuRemove, kEditorEmuRemoveLabel);

    f.label(kEditorEmuRecordTitle, {213, 95, 355, 111}, u"录制框", u"Record List").textFormat = 0;
    f.rows(kEditorFirstEmuItem, 9, 213, 355, 114, 14, 13);
    f.hot(kEditorEmulationDelay, {383, 110, 467, 140}, u"延时", u"Delay");
    f.label(kEditorEmulationDelayLabel, {387, 112, 447, 130}, u"延时", u"Delay");
    // The ms unit takes the same id as the Delay caption, as in the macro panel.
    f.label(kEditorEmulationDelayLabel, {510, 112, 550, 130}, u"毫秒", u"ms");
    f.recordButton(kEditorRecordEmulation, {383, 150, 538, 176}, kEditorRecordEmulationLabel,
                   kEditorStopEmulationLabel, 154);
}

// labelTop: where the captions of labelled choices start (-1: at the top of the hot area).
void fillCodes(Filler& f, const EditorCode* codes, std::size_t count, SkinRect (*place)(int id),
               int labelTop = -1) {
    // First pass: all hot areas of the table, so they occupy consecutive slots and
    // invalidateButtons can repaint a grid as one run from its first id. The device code goes into
    // action.
    for (std::size_t i = 0; i < count; ++i) {
        const EditorCode& c = codes[i];
        SkinButton& b = c.tipZh ? f.hot(c.id, place(c.id), c.tipZh, c.tipEn)
                                : f.hot(c.id, place(c.id), c.captionZh, c.captionEn);
        if (c.tipZh)
            setSkinText(b.tip, c.tipZh, c.tipEn);
        b.action = c.hwCode;
    }
    // Second pass: captions for entries with a label id (mouse and power); entries with label 0
    // show their caption on the hot area itself.
    for (std::size_t i = 0; i < count; ++i) {
        const EditorCode& c = codes[i];
        if (!c.label)
            continue;
        SkinRect r = place(c.id);
        if (labelTop >= 0)
            r.top = labelTop;
        f.label(c.label, r, c.captionZh, c.captionEn);
    }
}

SkinRect mediaPlace(int id) {
    // Ids 401..408 fill the upper row, 409..418 the lower. Example: 410 gives left 46 + 50 * 1 =
    // 96 and the rectangle {96, 235, 131, 272}.
    const bool upper = id <= 408;
    const int left = 46 + 50 * (id - (upper ? 401 : 409));
    return upper ? SkinRect{left, 152, left + 35, 188} : SkinRect{left, 235, left + 35, 272};
}
SkinRect mousePlace(int id) {
    // Ids 502..511 stack in the left column and 512..514 in the right on a 17-pixel pitch.
    // Example: 505 gets top 114 + 17 * 3 = 165.
    const bool first = id <= 511;
    const int top = 114 + 17 * (id - (first ? 502 : 512));
    return first ? SkinRect{37, top, 140, top + 16} : SkinRect{154, top, 258, top + 16};
}
SkinRect functionPlace(int id) {
    const int left = 36 + 53 * functionColumn(id);
    const int top = functionTop(id);
    return {left, top, left + 36, top + 36};
}
SkinRect powerPlace(int id) {
    static const int kLefts[] = {162, 251, 340};
    // Indexed by id - kEditorFirstPower, one left edge for each of the three power entries.
    const int left = kLefts[id - kEditorFirstPower];
    return {left, 160, left + 80, 190};
}

} // namespace

// The code category (4..7) an id's range falls in, or 0 for any record outside the four grids; the
// focus code uses this to put grid choices in one group with the RadioButton role.
int editorCodeCategoryOf(int id) {
    if (id >= kEditorFirstMedia && id <= kEditorLastMedia)
        return kCategoryMultimedia;
    if (id >= kEditorFirstMouse && id <= kEditorLastMouse)
        return kCategoryMouse;
    if (id >= kEditorFirstFunction && id <= kEditorLastFunction)
        return kCategoryFunction;
    if (id >= kEditorFirstPower && id <= kEditorLastPower)
        return kCategoryPower;
    return 0;
}

// Categories 1..3 and any other value get an empty table, so loops over it do nothing.
EditorCodeTable editorCodes(int category) {
    switch (category) {
    case kCategoryMultimedia:
        return {kMediaCodes, std::size(kMediaCodes)};
    case kCategoryMouse:
        return {kMouseCodes, std::size(kMouseCodes)};
    case kCategoryFunction:
        return {kFunctionCodes, std::size(kFunctionCodes)};
    case kCategoryPower:
        return {kPowerCodes, std::size(kPowerCodes)};
    default:
        return {nullptr, 0};
    }
}

// Linear search of the table for the id's range; nullptr for ids outside every range and for gaps
// such as 606 that fall inside a range but have no entry.
const EditorCode* editorCodeById(int id) {
    const EditorCodeTable t = editorCodes(editorCodeCategoryOf(id));
    for (std::size_t i = 0; i < t.count; ++i)
        if (t.codes[i].id == id)
            return &t.codes[i];
    return nullptr;
}

bool editorIdHasToolTip(int id) {
    const EditorCode* c = editorCodeById(id);
    // True only for an entry that carries its own tip text.
    return c && c->tipZh;
}

SkinRect editorCyclesEditRect(bool chinese) {
    // In English the edit sits further right (485 instead of 470), after the longer caption; it is
    // 36 by 18 in both languages.
    const int left = chinese ? 470 : 485;
    return {left, 112, left + 36, 112 + 18};
}

SkinRect editorDelayEditRect(bool chinese) {
    // Same size as the cycles edit, on the Auto delay line, at 480 in English.
    const int left = chinese ? 470 : 480;
    return {left, 176, left + 36, 176 + 18};
}

EditorBarPlace editorLibraryBarPlace(int category) {
    switch (category) {
    case kCategorySingleCombo:
        // The third value equals the panel's visible row count (6 here, 9 for the macro and
        // emulation lists); categories 4..7 get a default place with no bar.
        return {true, {358, 137, 358 + 50, 137 + 96}, 6};
    case kCategoryMacro:
        return {true, {181, 115, 181 + 15, 115 + 126}, 9};
    case kCategoryEmulate:
        return {true, {181, 115, 181 + 50, 115 + 126}, 9};
    default:
        return {};
    }
}

EditorBarPlace editorItemBarPlace(int category) {
    switch (category) {
    case kCategorySingleCombo:
        // The combination's three item rows get no item bar.
        return {false, {523, 137, 523 + 50, 137 + 48}, 0};
    case kCategoryMacro:
        return {true, {357, 115, 357 + 15, 115 + 126}, 9};
    case kCategoryEmulate:
        return {true, {357, 115, 357 + 50, 115 + 126}, 9};
    default:
        return {};
    }
}

EditorLibraryPanel editorLibraryPanel(int category) {
    switch (category) {
    case kCategorySingleCombo:
        // Category 1's library is the Combo List. Categories 4..7 get a default panel; its row
        // count of 0 makes isLibraryRow false for their ids.
        return {kEditorFirstComboRow, 6, kEditorComboNew, kEditorComboRemove, 6};
    case kCategoryMacro:
        return {kEditorFirstMacroRow, 9, kEditorMacroNew, kEditorMacroRemove, 9};
    case kCategoryEmulate:
        return {kEditorFirstEmuRow, 9, kEditorEmuNew, kEditorEmuRemove, 9};
    default:
        return {};
    }
}

EditorItemRows editorItemRows(int category) {
    switch (category) {
    case kCategorySingleCombo:
        // The rows that show the working list's items: 3 for a combination, 9 for a macro or an
        // emulation, none otherwise.
        return {kEditorFirstComboItem, 3};
    case kCategoryMacro:
        return {kEditorFirstMacroItem, 9};
    case kCategoryEmulate:
        return {kEditorFirstEmuItem, 9};
    default:
        return {};
    }
}

void fillKeyEditorRecords(SkinButton* buttons) {
    // Order matters: the common records come first, and each table's hot areas must stay
    // consecutive (see fillCodes).
    Filler f(buttons);
    fillCommon(f);
    fillSingleCombo(f);
    fillMacro(f);
    fillEmulate(f);
    // Section headings of the multimedia grid, above its two rows at 152 and 235.
    f.label(kEditorMediaSection, {46, 127, 167, 150}, u"多媒体功能", u"Media Function").textFormat =
        0;
    f.label(kEditorBrowserSection, {46, 207, 167, 230}, u"浏览器功能", u"Browser Function")
        .textFormat = 0;
    fillCodes(f, kMediaCodes, std::size(kMediaCodes), mediaPlace);
    fillCodes(f, kMouseCodes, std::size(kMouseCodes), mousePlace);
    // Section headings of the function grid: key functions above the rows at 112 and 155,
    // backlight above 220 and 265.
    f.label(kEditorKeyFunctionSection, {36, 92, 167, 150}, u"按键功能", u"Key Function")
        .textFormat = 0;
    f.label(kEditorBacklightSection, {36, 200, 167, 230}, u"背光功能", u"Backlight Function")
        .textFormat = 0;
    fillCodes(f, kFunctionCodes, std::size(kFunctionCodes), functionPlace);
    // Power captions start at 166, inside the hot areas that span 160..190.
    fillCodes(f, kPowerCodes, std::size(kPowerCodes), powerPlace, 166);
    // The remaining slots stay unused.
    for (std::size_t i = f.used(); i < kKeyEditorRecordCount; ++i)
        buttons[i] = SkinButton{};
}

bool editorFunctionOnModel(int hwCode, int deviceType) {
    const ModelInfo& model = modelInfo(deviceType);
    // Device codes 167..170 are wired/wireless and Bluetooth 1..3; a model without wireless hides
    // them.
    const bool wireless = hwCode >= 167 && hwCode <= 170; // wired/wireless, Bluetooth 1..3
    // Switch, custom, effects, breathing and its frequency, colour, recorded lighting; the
    // brightness keys stay on every model.
    const bool lighting =
        (hwCode >= 135 && hwCode <= 143) || hwCode == 148 || (hwCode >= 160 && hwCode <= 165);
    // A code is offered unless the model lacks the feature it needs. Example: 168 (Bluetooth
    // device 2) on a wired model gives false, while 144 and 145 (brightness) give true on every
    // model.
    return (model.wireless || !wireless) && (model.lightingEffects || !lighting);
}

bool editorIdIsRadio(int id) {
    // The seven mode choices the focus code groups and gives the RadioButton role; code-grid
    // choices get that role through editorCodeCategoryOf instead.
    switch (id) {
    case kEditorSingleMode:
    case kEditorComboMode:
    case kEditorPlayTimes:
    case kEditorPlayWhileHeld:
    case kEditorPlayToggle:
    case kEditorAutoDelay:
    case kEditorRecordedDelay:
        return true;
    default:
        return false;
    }
}

bool editorIdIsRecordButton(int id) {
    // The four capture buttons, whose Stop Rec captions show while capturing; the focus code gives
    // them the Toggle role.
    return id == kEditorRecordSingle || id == kEditorRecordCombo || id == kEditorRecordMacro ||
           id == kEditorRecordEmulation;
}
