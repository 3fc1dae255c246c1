#pragma once

// What tells the models of the family apart in the program, one row a model: DeviceType
// 1..5 each have a row, and every other value (0: no keyboard found) takes the row "other".
// Models 1 and 5 have nothing of their own and share the general row. How the keyboard is
// recognised (its product values) is the library's, in library/transport/KeyboardProtocol.h.
//
// Plain constants with no code behind them, so that the skin generator and the record
// tables can use the rows without linking the store.

#include <array>
#include <string_view>

// Picture identifiers in the resource pack that depend on the model (those that do not are
// in app/shell/SkinImageIds).
struct ModelPictures {
    int mainBackground;
    int mainHover;
    int mainChecked;
    int keyEditorSixteenth;         // the 16th of the key editor's 21 pictures
    std::array<int, 2> backlight;   // backlight settings window: background, hover
    std::array<int, 2> multiColour; // multi-key colour window: background, hover and checked
};

struct ModelInfo {
    // Profile root, message-box caption, tray tip, statistics header.
    std::u16string_view name;
    // Caption of the "OK!!" confirmation box: the name, spelled differently for model 2.
    std::u16string_view confirmationCaption;
    // A firmware file is meant for this model when its name begins with this.
    std::u16string_view firmwarePrefix;
    // The main window leaves out the backlight command and moves the command row left.
    bool compactMainWindow;
    // Bluetooth devices and the wired/wireless switch: the ".BLe" models.
    bool wireless;
    // Lighting effects, recorded lighting and the backlight switch and colours; the models
    // without a backlight window keep only the brightness keys (their factory tables hold
    // none of the others).
    bool lightingEffects;
    ModelPictures pictures;
};

namespace model_rows {

inline constexpr ModelInfo kGeneral{
    .name = u"537RM(XRGB)ZQ.BLe",
    .confirmationCaption = u"537RM(XRGB)ZQ.BLe",
    .firmwarePrefix = u"537RM(XRGB)ZQ.BLe_",
    .compactMainWindow = false,
    .wireless = true,
    .lightingEffects = true,
    .pictures = {.mainBackground = 101,
                 .mainHover = 102,
                 .mainChecked = 103,
                 .keyEditorSixteenth = 122,
                 .backlight = {131, 132},
                 .multiColour = {142, 143}},
};
inline constexpr ModelInfo kModel2{
    .name = u"537RM(S)ZQ.BLe",
    .confirmationCaption = u"537RM(S)ZQ.Ble",
    .firmwarePrefix = u"537RM(S)ZQ.BLe_",
    .compactMainWindow = true,
    .wireless = true,
    .lightingEffects = false,
    .pictures = {.mainBackground = 146,
                 .mainHover = 148,
                 .mainChecked = 147,
                 .keyEditorSixteenth = 151,
                 .backlight = {131, 132},
                 .multiColour = {142, 143}},
};
inline constexpr ModelInfo kModel3{
    .name = u"537RM(S)ZQ",
    .confirmationCaption = u"537RM(S)ZQ",
    .firmwarePrefix = u"537RM(S)ZQ_",
    .compactMainWindow = true,
    .wireless = false,
    .lightingEffects = false,
    .pictures = {.mainBackground = 154,
                 .mainHover = 155,
                 .mainChecked = 153,
                 .keyEditorSixteenth = 150,
                 .backlight = {131, 132},
                 .multiColour = {142, 143}},
};
inline constexpr ModelInfo kModel4{
    .name = u"537RM(XRGB)ZQ",
    .confirmationCaption = u"537RM(XRGB)ZQ",
    .firmwarePrefix = u"537RM(XRGB)ZQ_",
    .compactMainWindow = false,
    .wireless = false,
    .lightingEffects = true,
    .pictures = {.mainBackground = 157,
                 .mainHover = 158,
                 .mainChecked = 156,
                 .keyEditorSixteenth = 152,
                 .backlight = {161, 162},
                 .multiColour = {164, 165}},
};

} // namespace model_rows

// Index 0 is the row "other"; 1..5 are the models.
inline constexpr std::array<ModelInfo, 6> kModelTable = {
    model_rows::kGeneral, model_rows::kGeneral, model_rows::kModel2,
    model_rows::kModel3,  model_rows::kModel4,  model_rows::kGeneral,
};

constexpr const ModelInfo& modelInfo(int deviceType) {
    return deviceType >= 1 && deviceType < static_cast<int>(kModelTable.size())
               ? kModelTable[static_cast<std::size_t>(deviceType)]
               : kModelTable[0];
}

// The prefix is the model name followed by '_', in every row.
constexpr bool firmwarePrefixFollowsName(const ModelInfo& m) {
    return m.firmwarePrefix.size() == m.name.size() + 1 &&
           m.firmwarePrefix.substr(0, m.name.size()) == m.name && m.firmwarePrefix.back() == u'_';
}
static_assert(firmwarePrefixFollowsName(model_rows::kGeneral) &&
              firmwarePrefixFollowsName(model_rows::kModel2) &&
              firmwarePrefixFollowsName(model_rows::kModel3) &&
              firmwarePrefixFollowsName(model_rows::kModel4));
