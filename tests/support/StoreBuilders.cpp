/*
 * Builds ConfigStore objects and their key, macro and library lists for tests. storeSnapshot turns
 * a store into a byte string for comparison. It writes the three libraries, every key and layer
 * list, and then the raw tables. appendList writes a list's settings, then each item prefixed by
 * its length, then its children recursively. Two snapshots taken in one run are equal exactly when
 * those fields hold the same bytes.
 */
#include "StoreBuilders.h"

namespace {

// Copies the value's in-memory bytes in host order, so snapshots are only comparable within the
// same build.
template <typename T> void appendBytes(std::string& out, const T& value) {
    const char* p = reinterpret_cast<const char*>(&value);
    out.append(p, sizeof value);
}

void appendList(std::string& out, const ListRecord& list) {
    appendBytes(out, list.SizeOfView);
    appendBytes(out, list.ViewStartAt);
    appendBytes(out, list.CursorPos);
    appendBytes(out, list.Cycles);
    appendBytes(out, list.IsAutoInterval);
    appendBytes(out, list.Delay);
    appendBytes(out, list.PlayMode);
    // Writing the count before the items makes different splits of the same text differ: items
    // "ab" and items "a","b" give different bytes.
    appendBytes(out, list.items.size());
    for (const auto& item : list.items) {
        appendBytes(out, item.size());
        // Each item's length is in char16_t units, and its text takes size()*2 bytes.
        out.append(reinterpret_cast<const char*>(item.data()), item.size() * sizeof(char16_t));
    }
    appendBytes(out, list.children.size());
    for (const auto& child : list.children)
        appendList(out, child);
}

} // namespace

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
    // Mode 2 gets a 6-row view, so a list assigned with mode 2 shows 6 rows and any other mode 9.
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
        // The appended name brought a child list at the back, and it is replaced with a list of
        // this entry's items.
        lib.children.back() = makeList(items, sizeOfView);
    }
    // Appending left the cursor on the last entry; this puts it back on the first.
    lib.selectIndex(0);
    return lib;
}

std::string storeSnapshot(const ConfigStore& store) {
    std::string out;
    appendList(out, store.comboLibrary);
    appendList(out, store.macroLibrary);
    appendList(out, store.emulationLibrary);
    // Every key's lists are written in table order, layer by layer, so a change to any of them
    // shows up at a fixed position.
    for (const auto& key : store.keyLists)
        for (const auto& list : key)
            appendList(out, list);
    // Whole arrays are appended as one block each, so every element of these tables counts.
    appendBytes(out, store.lightTable);
    appendBytes(out, store.keyMode);
    appendBytes(out, store.keyHwCode);
    appendBytes(out, store.pressCounts);
    appendBytes(out, store.mostPressedKey);
    appendBytes(out, store.leastPressedKey);
    return out;
}
