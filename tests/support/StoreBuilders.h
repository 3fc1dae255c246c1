#pragma once

// Stores and assignments as the tests build them.

#include "app/config/ConfigStore.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The store is large (218 lists, the library object): keep it off the stack. Name tables
// filled (language "zh-CN"), the model set and its default assignments in place.
std::unique_ptr<ConfigStore> makeStore(int deviceType);

// The delay item of a macro list: "<ms ms>".
std::u16string delay(int ms);

// Gives key and layer the mode, the device key code and a list of these items (view size 6
// for a combination, else 9); returns the list.
ListRecord& assignList(ConfigStore& store, int key, int layer, int mode,
                       const std::vector<std::u16string>& items, int code = 0);

// A list of these items with a view of sizeOfView rows, its cursor on the first item.
ListRecord makeList(const std::vector<std::u16string>& items, int sizeOfView);

// A library (combinations, macros or emulations): named entries holding the given items,
// the cursor on the first entry.
using LibraryEntries = std::vector<std::pair<std::u16string, std::vector<std::u16string>>>;
ListRecord makeLibrary(const LibraryEntries& entries, int sizeOfView);

// Everything of the store that a profile load or a read from the keyboard may change (the
// libraries, colours, modes, codes and lists of every table entry, the counters and the
// most and least pressed keys), as bytes: equal snapshots mean an unchanged store.
std::string storeSnapshot(const ConfigStore& store);
