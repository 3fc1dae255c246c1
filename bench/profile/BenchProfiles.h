#pragma once

// The profiles the profile benchmarks work on.

#include "app/config/ConfigStore.h"

#include <memory>

namespace bench {

inline ListRecord emptyList(int sizeOfView) {
    ListRecord l;
    l.SizeOfView = sizeOfView;
    l.clear();
    return l;
}

// The largest profile the program itself makes: every key on both layers holds a macro of
// macroItems items (the editor's limit is 1600), alternating key events and delays.
inline std::unique_ptr<ConfigStore> makeMacroStore(int macroItems) {
    auto s = std::make_unique<ConfigStore>();
    s->resetToDefaults();
    s->comboLibrary.items = {u"Copy"};
    s->comboLibrary.children = {emptyList(6)};
    for (int k = 1; k <= 108; ++k) {
        s->lightTable[k][0] = k;
        for (int l = 0; l < 2; ++l) {
            ListRecord& m = s->keyLists[k][l];
            m.SizeOfView = 9;
            for (int i = 0; i < macroItems; ++i) {
                m.items.push_back(i % 3 == 1 ? u"<30 ms>" : i % 3 ? u"LSHIFT UP" : u"LSHIFT Down");
                m.children.push_back(emptyList(9));
            }
            s->keyMode[k][l] = 3;
        }
    }
    return s;
}

} // namespace bench
