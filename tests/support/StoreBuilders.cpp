#include "StoreBuilders.h"

std::unique_ptr<ConfigStore> makeStore(int deviceType) {
    auto store = std::make_unique<ConfigStore>();
    store->deviceType = deviceType;
    store->initNameTables();
    store->resetToDefaults();
    return store;
}

std::u16string delay(int ms) {
    const std::string text = "<" + std::to_string(ms) + " ms>";
    return std::u16string(text.begin(), text.end());
}

ListRecord& assignList(ConfigStore& store, int key, int layer, int mode,
                       const std::vector<std::u16string>& items, int code) {
    store.keyMode[key][layer] = mode;
    store.keyHwCode[key][layer] = code;
    ListRecord& list = store.keyLists[key][layer];
    list.clear();
    list.SizeOfView = mode == 2 ? 6 : 9;
    for (const auto& item : items)
        list.setOrAppend(static_cast<int>(list.items.size()), item); // past the end: appends
    return list;
}
