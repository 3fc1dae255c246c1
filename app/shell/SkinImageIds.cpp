/*
 * Gives the resource-pack picture numbers each window loads, some fixed and some read from the
 * model table by device type. imageIdsForModel joins them into one list in a fixed order: main
 * window, key editor, scroll bar, firmware, backlight, progress, multi-colour, virtual keyboard.
 */
#include "app/shell/SkinImageIds.h"

#include "app/config/ModelTable.h"

SkinImageTriple mainWindowImageIds(int deviceType) {
    const ModelPictures& p = modelInfo(deviceType).pictures;
    return {p.mainBackground, p.mainHover, p.mainChecked};
}

SkinImageTriple progressWindowImageIds() {
    return {139, 140, 141};
}

SkinImageTriple virtualKeyboardImageIds() {
    return {167, 168, 166};
}

std::vector<int> keyEditorImageIds(int deviceType) {
    std::vector<int> ids;
    // 107 to 127 inclusive gives the 21 pictures, so index 15 exists.
    for (int id = 107; id <= 127; ++id)
        ids.push_back(id);
    // The sixteenth picture differs by model.
    ids[15] = modelInfo(deviceType).pictures.keyEditorSixteenth;
    return ids;
}

int scrollBarImageId() {
    return 138;
}

std::vector<int> firmwareWindowImageIds() {
    return {128, 129, 130};
}

std::vector<int> backlightWindowImageIds(int deviceType) {
    const auto& ids = modelInfo(deviceType).pictures.backlight;
    // Copied into a vector so every list here has the same type for imageIdsForModel.
    return std::vector<int>(ids.begin(), ids.end());
}

std::vector<int> multiColourWindowImageIds(int deviceType) {
    const auto& ids = modelInfo(deviceType).pictures.multiColour;
    return std::vector<int>(ids.begin(), ids.end());
}

// Numbers are appended as they come; nothing here removes one that appears in two windows' lists.
std::vector<int> imageIdsForModel(int deviceType) {
    std::vector<int> ids;
    auto addTriple = [&](SkinImageTriple t) {
        ids.push_back(t.background);
        ids.push_back(t.hover);
        ids.push_back(t.checked);
    };
    auto addAll = [&](const std::vector<int>& more) {
        ids.insert(ids.end(), more.begin(), more.end());
    };
    addTriple(mainWindowImageIds(deviceType));
    addAll(keyEditorImageIds(deviceType));
    ids.push_back(scrollBarImageId());
    addAll(firmwareWindowImageIds());
    addAll(backlightWindowImageIds(deviceType));
    addTriple(progressWindowImageIds());
    addAll(multiColourWindowImageIds(deviceType));
    addTriple(virtualKeyboardImageIds());
    return ids;
}
