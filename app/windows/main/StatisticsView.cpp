/*
 * Builds the text of the statistics area from the store. statisticsHeader gives the model name,
 * the most and least pressed key names and a counter label. statisticsKeyDetails gives the hovered
 * key's press count and, for the top and Fn layers, its mode name and display text. Only "zh-CN"
 * and "en-US" get labels; any other language gets an empty header and the bare count.
 */
#include "app/windows/main/StatisticsView.h"

#include "app/config/ConfigStore.h"
#include "app/config/KeyCaptions.h"
#include "app/config/VisibleText.h"

namespace {

// A key outside 1..108 becomes five spaces; a valid key gives its caption followed by one space.
std::u16string keyNameOrBlank(int key) {
    if (key < 1 || key > 108)
        return u"     ";
    return std::u16string(keyCaption(key)) + u" ";
}

// std::to_string yields only ASCII digits and '-', so widening each byte to a char16_t gives the
// same text.
std::u16string decimal(int value) {
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

// Modes 0..8 index the name tables; any other mode gives an empty name.
std::u16string modeName(const ConfigStore& store, int mode, bool chinese) {
    if (mode < 0 || mode > 8)
        return u"";
    return chinese ? store.modeNamesZh[mode] : store.modeNamesEn[mode];
}

} // namespace

std::u16string statisticsHeader(const ConfigStore& store) {
    const std::u16string most = keyNameOrBlank(store.mostPressedKey);
    const std::u16string least = keyNameOrBlank(store.leastPressedKey);
    const std::u16string model = store.modelName();
    if (store.language == "zh-CN")
        return model + u" 编程软件 [版本 1.1.3]\r\n\r\n高频键：" + most + u" 低频键：" + least +
               u"\r\n敲击次数：";
    if (store.language == "en-US")
        return model + u" Programming Software [Ver 1.1.3]\r\n\r\nHighest: " + most + u" Lowest: " +
               least + u"\r\n\r\nCounter: ";
    return u"";
}

std::u16string statisticsKeyDetails(const ConfigStore& store, int key) {
    if (key < 1 || key > 108)
        return u"";
    std::u16string text;
    // A negative count is left out, so the text then starts directly with the layer lines.
    if (store.pressCounts[key] >= 0)
        text += decimal(store.pressCounts[key]);
    const bool zh = store.language == "zh-CN";
    const bool en = store.language == "en-US";
    if (!zh && !en)
        return text;
    const std::u16string top = modeName(store, store.keyMode[key][0], zh);
    const std::u16string fn = modeName(store, store.keyMode[key][1], zh);
    // Item names come from profiles and may hold anything.
    const std::u16string topText = visibleText(store.keyDisplayText(key, 0));
    const std::u16string fnText = visibleText(store.keyDisplayText(key, 1));
    if (zh)
        text += u"\r\n\r\n顶层键：" + top + u" " + topText + u"\r\n\r\nFN组合键：" + fn + u" " +
                fnText + u"\r\n";
    else
        text += u"\r\n\r\nTop layer Key: " + top + u" " + topText + u"\r\n\r\nFn layer Key: " + fn +
                u" " + fnText + u"\r\n";
    return text;
}

// The header ends with the counter label and the details start with the count, so the count
// follows the label. A hovered key outside 1..108 leaves the header alone.
std::u16string statisticsText(const ConfigStore& store, int hoveredKey) {
    return statisticsHeader(store) + statisticsKeyDetails(store, hoveredKey);
}
