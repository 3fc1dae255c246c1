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

ListRecord makeList(const std::vector<std::u16string>& items, int sizeOfView) {
    ListRecord l;
    l.SizeOfView = sizeOfView;
    for (const auto& item : items)
        l.setOrAppend(static_cast<int>(l.items.size()), item);
    l.selectIndex(0); // appending moved the cursor to the end
    return l;
}

ListRecord makeLibrary(const LibraryEntries& entries, int sizeOfView) {
    ListRecord lib;
    lib.SizeOfView = sizeOfView;
    for (const auto& [name, items] : entries) {
        lib.setOrAppend(static_cast<int>(lib.items.size()), name);
        lib.children.back() = makeList(items, sizeOfView);
    }
    lib.selectIndex(0);
    return lib;
}
