// Loads any file as a profile: encoding detection, parsing and the profile reader, with
// the store's tables as the only place anything may be written. A load that fails leaves
// the store exactly as it was, and one that succeeds leaves every number the keyboard
// receives inside its field's range.

#include "StoreBuilders.h"

#include "app/config/ConfigStore.h"
#include "app/profile/ProfileFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

bool listInRange(const ListRecord& list) {
    if (!inRange(list.Cycles, 0, 255) || !inRange(list.Delay, 0, 65535) ||
        !inRange(list.PlayMode, 0, 2))
        return false;
    for (const ListRecord& child : list.children)
        if (!listInRange(child))
            return false;
    return true;
}

// Modes and device key codes are kept as the file has them ("no key" is a negative code);
// what the keyboard would get of them must still be a byte.
bool sentCodeInRange(const ConfigStore& store, int key, int layer) {
    const int mode = store.keyMode[key][layer];
    if (mode <= 0 || (mode >= 2 && mode <= 4))
        return true;
    static std::vector<int> array(ConfigStore::kKeyAssignmentArraySize);
    const int count = store.keyAssignmentArray(key, layer, array.data());
    for (int i = 2; i < count; ++i)
        if (!inRange(array[static_cast<std::size_t>(i)], 0, 255))
            return false;
    return true;
}

bool storeInRange(const ConfigStore& store) {
    if (!listInRange(store.comboLibrary) || !listInRange(store.macroLibrary) ||
        !listInRange(store.emulationLibrary))
        return false;
    for (int k = 0; k <= ConfigStore::kKeyCount; ++k) {
        for (int c = 0; c < 3; ++c)
            if (!inRange(store.lightTable[k][c], 0, 255))
                return false;
        for (int l = 0; l < 2; ++l)
            if (!listInRange(store.keyLists[k][l]) || (k >= 1 && !sentCodeInRange(store, k, l)))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file for the whole run, removed at its end (the tests replay the corpus too).
    static const struct TempProfile {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("qorvant-fuzz-" + std::to_string(::getpid()) + ".pro");
        ~TempProfile() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } temp;
    const std::filesystem::path& file = temp.path;
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // A store with something in every table, so that a partial load would show.
    static std::unique_ptr<ConfigStore> store = [] {
        auto s = makeStore(1);
        s->lightTable[7][1] = 99;
        s->pressCounts[3] = 12;
        s->mostPressedKey = s->leastPressedKey = 3;
        assignList(*s, 5, 0, 3, {u"A Down", u"<30 ms>", u"A UP"});
        return s;
    }();
    store->deviceType = int(size % 6);
    const std::string before = storeSnapshot(*store);
    const ProfileLoad report = loadProfileFile(*store, file);
    if (!report.ok() && storeSnapshot(*store) != before) {
        std::fprintf(stderr, "a profile load that failed changed the store\n");
        std::abort();
    }
    if (!storeInRange(*store)) {
        std::fprintf(stderr, "a profile load left a number outside its field's range\n");
        std::abort();
    }
    return 0;
}
