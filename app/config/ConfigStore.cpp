/*
 * Keeps the keyboard's per-key tables (mode, device key code, list), the lookups that turn codes
 * into names and back, and renders assignments as text. initNameTables fills codeNames, codeToHw
 * and hwToCode, which hwName, codeText and textToHwCode read, so it has to run before any naming.
 * resetToDefaults takes each key's default device code from the table that deviceType selects and
 * derives its mode with modeForHwCode. displayText is the shared renderer: keyDisplayText applies
 * it to the tables, describeAssignment adds the mode name and optional details, and describeApart
 * and describeDifference build on that in the language isChinese picks.
 */
#include "app/config/ConfigStore.h"
#include "app/config/KeyCodes.h"

#include "app/config/KeyCaptions.h"
#include "app/config/ModelTable.h"
#include "app/config/NameTables.h"

#include <cstdio>
#include <cstring>

namespace tables = qorvant::tables;

namespace {

const std::u16string kNoName = u"-- --";
// The suffix lengths, 5 for " Down" and 3 for " UP", are the offsets shortMacroItem cuts at.
const std::u16string kDown = u" Down";
const std::u16string kUp = u" UP";

// The check runs after an item is appended, so a summary can pass this length by one item plus the
// " ... ..." marker.
constexpr std::size_t kMacroTextLimit = 120;

// True only when tail starts right at prefixLength and nothing follows it: "A UP" with
// prefixLength 1 has size 4 == 1 + 3 and matches.
bool endsWith(const std::u16string& text, std::size_t prefixLength, const std::u16string& tail) {
    return text.size() == prefixLength + tail.size() &&
           text.compare(prefixLength, tail.size(), tail) == 0;
}

// Shortens one macro item for the one-line summary: a delay item shows its number, a key
// event its bare name.
std::u16string shortMacroItem(const std::u16string& t) {
    const std::size_t n = t.size();
    // A delay item passes only when its first '>' is its last character: "<30 ms>" has n 7, '>' at
    // 6, and substr(1, 2) gives "30", dropping "<" and " ms>".
    if (n > 4 && t.front() == u'<' && t.find(u'>') == n - 1) {
        return t.substr(1, n - 5);
    }
    // find returns the first " Down", so it must sit at the very end: "A Down" has n 6 and find 1,
    // giving "A".
    if (n > 5 && t.find(kDown) == n - 5) {
        return t.substr(0, n - 5);
    }
    if (n > 3 && t.find(kUp) == n - 3) {
        return t.substr(0, n - 3);
    }
    return t;
}

// Key 0 passes, matching tables whose index 0 is unused; layers are only 0 and 1.
bool validKey(int key, int layer) {
    return key >= 0 && key <= ConfigStore::kKeyCount && layer >= 0 && layer <= 1;
}

} // namespace

ConfigStore::ConfigStore() {
    invalidateCounters();
}

ConfigStore::~ConfigStore() = default;

void ConfigStore::invalidateCounters() {
    // Every byte 0xC8: each counter reads as a negative number, "not read".
    std::memset(pressCounts, 0xC8, sizeof(pressCounts));
    mostPressedKey = -1;
    leastPressedKey = -1;
}

bool ConfigStore::isChinese() const {
    return language == "zh-CN";
}

std::u16string ConfigStore::modelName() const {
    return std::u16string(modelInfo(deviceType).name);
}

int ConfigStore::defaultHwCode(int key, int layer) const {
    // The bound 112 is the default tables' own row count, not kKeyCount.
    if (key < 0 || key >= 112 || layer < 0 || layer > 1) {
        return 0;
    }
    // Types 2, 3 and 4 have their own table; 0, 1, 5 and any other value use the general one.
    switch (deviceType) {
    case 2:
        return tables::kDefaultType2[key][layer];
    case 3:
        return tables::kDefaultType3[key][layer];
    case 4:
        return tables::kDefaultType4[key][layer];
    default:
        return tables::kDefaultGeneral[key][layer];
    }
}

int ConfigStore::modeForHwCode(int code) {
    int mode;
    if (code == 0) {
        mode = 0;
    } else if (code >= 75 && code <= 77) {
        mode = 8;
    } else if (code >= 1 && code <= 107) {
        mode = 1;
    } else if (code >= 108 && code <= 125) {
        mode = 5;
    } else if (code >= 126 && code <= 134) {
        mode = 6;
    } else if (code >= 135 && code <= 198) {
        mode = 7;
    } else {
        // Negative codes and codes above 198 count as single keys.
        mode = 1;
    }
    // Mouse-speed settings live among the keyboard functions but belong to the mouse page.
    if (code == 157 || code == 158 || code == 173) {
        mode = 6;
    }
    return mode;
}

void ConfigStore::resetToDefaults() {
    macroLibrary.clear();
    // The libraries start empty with view sizes 9, 6 and 9.
    macroLibrary.SizeOfView = 9;
    comboLibrary.clear();
    comboLibrary.SizeOfView = 6;
    emulationLibrary.clear();
    emulationLibrary.SizeOfView = 9;

    std::memset(lightTable, 0, sizeof(lightTable));

    // Runs 0..kKeyCount inclusive, so every row of the 109-row tables, including the unused row 0,
    // gets a default code.
    for (int key = 0; key <= kKeyCount; ++key) {
        for (int layer = 0; layer < 2; ++layer) {
            keyHwCode[key][layer] = defaultHwCode(key, layer);
            keyLists[key][layer].clear();
            // The mode follows from the default code, so a default of 0 leaves the key not set.
            keyMode[key][layer] = modeForHwCode(keyHwCode[key][layer]);
        }
    }
}

void ConfigStore::initNameTables() {
    codeNames.clear();
    for (std::size_t i = 0; i < tables::kCodeNameCount; ++i) {
        // A code listed twice keeps the name of its later entry.
        codeNames[tables::kCodeNames[i].code] = tables::kCodeNames[i].name;
    }

    std::memset(codeToHw, 0, sizeof(codeToHw));
    for (std::size_t i = 0; i < tables::kCodeToHwCount; ++i) {
        codeToHw[tables::kCodeToHw[i].code] = tables::kCodeToHw[i].hw;
    }

    // Ascending walk: a device code reached from several key codes keeps the highest one,
    // and device code 0 ends up with the last code that has no device key.
    std::memset(hwToCode, 0, sizeof(hwToCode));
    for (int code = 0; code < 1024; ++code) {
        hwToCode[codeToHw[code]] = code;
    }

    for (int i = 0; i < 9; ++i) {
        modeNamesZh[i] = tables::kModeNamesZh[i];
        modeNamesEn[i] = tables::kModeNamesEn[i];
    }
    for (int i = 0; i < 4; ++i) {
        colourNamesZh[i] = tables::kColourNamesZh[i];
        colourNamesEn[i] = tables::kColourNamesEn[i];
    }

    // Language is reset to Chinese on every call, whatever it was before.
    language = "zh-CN";
}

std::u16string ConfigStore::codeText(int code, bool withDirection) const {
    // The mask drops the release flag before lookup; an unknown code gives "-- --" with no
    // direction added.
    const auto it = codeNames.find(code & kKeyCodeMask);
    std::u16string text = it == codeNames.end() ? kNoName : it->second;
    if (it != codeNames.end() && withDirection) {
        // Anything with bits above 9 set reads as released: code 4 gives its name plus " Down",
        // 516 (512 + 4) gives the same name plus " UP".
        text += (code >> 9) == 0 ? kDown : kUp;
    }
    return text;
}

std::u16string ConfigStore::hwName(int hwCode) const {
    if (hwCode < 0 || hwCode >= 1024) {
        return kNoName;
    }
    // Device codes with no entry map to key code 0, so they show whatever name code 0 has, or "--
    // --".
    const auto it = codeNames.find(hwToCode[hwCode] & kKeyCodeMask);
    return it == codeNames.end() ? kNoName : it->second;
}

std::u16string ConfigStore::keyDisplayText(int key, int layer) const {
    if (!validKey(key, layer)) {
        return {};
    }
    return displayText(keyMode[key][layer], keyHwCode[key][layer], keyLists[key][layer]);
}

std::u16string ConfigStore::displayText(const KeyAssignment& a) const {
    return displayText(a.mode, a.hwCode, a.list);
}

std::u16string ConfigStore::displayText(int mode, int hwCode, const ListRecord& list) const {
    std::u16string text;
    // Modes 0 and any value outside 1..8 show nothing.
    switch (mode) {
    case 1:
    case 5:
    case 6:
    case 7:
    case 8:
        return hwName(hwCode);
    case 2:
    case 4:
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            if (i > 0) {
                text += u" | ";
            }
            text += list.items[i];
        }
        return text;
    case 3:
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            if (i > 0) {
                text += u",";
            }
            // Macro items lose their direction suffix and delays their brackets, so "<30 ms>","A
            // Down" reads "30,A".
            text += shortMacroItem(list.items[i]);
            if (text.size() > kMacroTextLimit) {
                text += u" ... ...";
                break;
            }
        }
        return text;
    default:
        return {};
    }
}

int ConfigStore::textToHwCode(const std::u16string& text) const {
    // Any text containing "ms>" anywhere takes this branch.
    if (text.find(u"ms>") != std::u16string::npos) {
        // A delay item "<n ms>": the number right after the opening character.
        const std::size_t n = text.size();
        // The digit run is at most n - 5 long, the length of "<" plus " ms>" removed: "<30 ms>"
        // reads "30", and parsing stops at the first non-digit.
        const std::size_t length = n > 5 ? n - 5 : 0;
        long long value = 0;
        for (std::size_t i = 1; i < 1 + length; ++i) {
            const char16_t c = text[i];
            if (c < u'0' || c > u'9') {
                break;
            }
            value = value * 10 + (c - u'0');
            if (value > 0x7FFFFFFF) {
                value = 0x7FFFFFFF; // saturate instead of overflowing
            }
        }
        return static_cast<int>(value);
    }
    // Lowest code wins for names that several codes share.
    for (const auto& [code, name] : codeNames) {
        const std::size_t len = name.size();
        if (text.size() < len || text.compare(0, len, name) != 0) {
            continue;
        }
        // The name must be the whole text or be followed by exactly " UP" or " Down"; "AB" does
        // not match the name "A".
        if (text.size() == len || endsWith(text, len, kUp) || endsWith(text, len, kDown)) {
            // A key code outside 0..1023, or one with no device key, gives 0.
            return code >= 0 && code < 1024 ? codeToHw[code] : 0;
        }
    }
    return 0;
}

bool sameAssignment(const KeyAssignment& a, const KeyAssignment& b) {
    if (a.mode != b.mode) {
        return false;
    }
    const ListRecord& x = a.list;
    const ListRecord& y = b.list;
    // Only a's mode is switched on; the check above made b's the same.
    switch (a.mode) {
    case 1:
    case 5:
    case 6:
    case 7:
    case 8:
        return a.hwCode == b.hwCode;
    case 2:
        return x.items == y.items;
    case 3:
        return x.items == y.items && x.PlayMode == y.PlayMode &&
               (x.PlayMode != 0 || x.Cycles == y.Cycles) && x.IsAutoInterval == y.IsAutoInterval &&
               (!x.IsAutoInterval || x.Delay == y.Delay);
    case 4:
        return x.items == y.items && x.Delay == y.Delay;
    default:
        // Not set: nothing else counts.
        return true;
    }
}

KeyAssignment ConfigStore::assignment(int key, int layer) const {
    KeyAssignment a;
    if (!validKey(key, layer)) {
        return a;
    }
    a.mode = keyMode[key][layer];
    a.hwCode = keyHwCode[key][layer];
    // The whole list comes along, view position and size included.
    a.list = keyLists[key][layer];
    return a;
}

void ConfigStore::setAssignment(int key, int layer, const KeyAssignment& a) {
    if (!validKey(key, layer)) {
        return;
    }
    keyMode[key][layer] = a.mode;
    keyHwCode[key][layer] = a.hwCode;
    ListRecord& list = keyLists[key][layer];
    // Saved before copyFrom overwrites it, so an incoming list whose SizeOfView is 0 gets the
    // table's value back.
    const int sizeOfView = list.SizeOfView;
    list.copyFrom(a.list);
    if (list.SizeOfView == 0) {
        list.SizeOfView = sizeOfView;
    }
}

namespace {

std::u16string number(long long value) {
    // to_string gives ASCII digits and a minus sign, which widen one for one into char16_t.
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

std::u16string hexCode(int code) {
    char text[16];
    // At least two uppercase hex digits: 10 gives "0x0A", and -1 gives its 32-bit form
    // "0xFFFFFFFF".
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(code) & 0xFFFFFFFFu);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

} // namespace

std::u16string ConfigStore::describeAssignment(const KeyAssignment& a, bool details) const {
    const bool zh = isChinese();
    // A mode outside 0..8 is shown as its number.
    std::u16string text = a.mode >= 0 && a.mode <= 8
                              ? (zh ? modeNamesZh[a.mode] : modeNamesEn[a.mode])
                              : number(a.mode);
    const std::u16string shown = displayText(a);
    if (!shown.empty()) {
        text += u" " + shown;
    }
    if (!details) {
        return text;
    }
    const ListRecord& l = a.list;
    // Chinese text uses a full-width comma with no following space.
    const std::u16string comma = zh ? u"，" : u", ";
    const std::u16string ms = zh ? u" 毫秒" : u" ms";
    std::u16string extra;
    switch (a.mode) {
    case 1:
    case 5:
    case 6:
    case 7:
    case 8:
        extra = (zh ? u"代码 " : u"code ") + hexCode(a.hwCode);
        break;
    case 3:
        // The macro options in the key editor's words.
        switch (l.PlayMode) {
        case 0:
            // Cycles only mean something in play mode 0, so only this case shows them.
            extra = (zh ? u"次数播放 " : u"Times Play ") + number(l.Cycles);
            break;
        case 1:
            extra = zh ? u"按下播放，释放停止" : u"Press play, release stop";
            break;
        case 2:
            extra = zh ? u"按键开/关播放" : u"Press to play/stop";
            break;
        default:
            extra = (zh ? u"播放方式 " : u"play mode ") + number(l.PlayMode);
            break;
        }
        extra +=
            comma + (l.IsAutoInterval ? (zh ? u"自动延时 " : u"Auto delay ") + number(l.Delay) + ms
                                      : std::u16string(zh ? u"记录延时" : u"Record delay"));
        break;
    case 4:
        extra = (zh ? u"延时 " : u"Delay ") + number(l.Delay) + ms;
        break;
    default:
        break;
    }
    if (!extra.empty()) {
        text += u" [" + extra + u"]";
    }
    return text;
}

std::pair<std::u16string, std::u16string> ConfigStore::describeApart(const KeyAssignment& a,
                                                                     const KeyAssignment& b) const {
    std::pair<std::u16string, std::u16string> lines{describeAssignment(a, false),
                                                    describeAssignment(b, false)};
    // Details are only added when the short lines cannot tell the two assignments apart.
    if (lines.first == lines.second) {
        lines = {describeAssignment(a, true), describeAssignment(b, true)};
    }
    return lines;
}

std::u16string ConfigStore::layerName(int layer) const {
    if (isChinese()) {
        // Any layer other than 1 is named as the top layer.
        return layer == 1 ? u"Fn组合层" : u"顶层";
    }
    return layer == 1 ? u"fn" : u"top";
}

std::u16string ConfigStore::describeDifference(const KeyDifference& d) const {
    const auto [expected, found] = describeApart(d.expected, d.found);
    // E.g. key 5 on layer 0 starts "5 F4 top" in English before the expected and found text.
    std::u16string text = number(d.key) + u" " + keyCaption(d.key) + u" " + layerName(d.layer);
    if (isChinese()) {
        return text + u"：应为 " + expected + u"，实为 " + found;
    }
    return text + u": expected " + expected + u", found " + found;
}
