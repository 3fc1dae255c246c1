#pragma once

// Editing one key of a profile from the command line: keys, layers and names as the user
// types them (the program's own names, in either language) turned into what the store
// holds, and what differs between two stores.

#include "Text.h"

#include "app/config/ConfigStore.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qorvantctl {

// A value taken from the command line, or why it could not be.
template <typename T> struct Parsed {
    std::optional<T> value;
    Message error; // when there is no value: one line, without the program's name
};

// KEY: the index 1..108 or the key's caption or tip on the keyboard picture ("F4", "LWin"),
// in any case. A caption that two keys carry ("Shift") is refused naming their indexes.
Parsed<int> parseKey(const std::string& text);
// LAYER: "top" or "fn", or the program's Chinese layer names; 0 or 1.
Parsed<int> parseLayer(const std::string& text);
// "#RRGGBB" (the "#" may be left out): red, green, blue.
Parsed<std::array<int, 3>> parseColour(const std::string& text);

// What `set` gives a key: an assignment, or the model's default for it.
struct AssignmentChange {
    bool toDefault = false;
    KeyAssignment assignment;
};

// ASSIGNMENT as its words: the kind ("single", ..., "default", or the kind's name in the
// program in either language) and its arguments. Names are resolved in the store's tables
// (initNameTables done); readFile gives the text of a macro's FILE or an error.
using ReadText = std::function<Parsed<std::string>(const std::string& path)>;
Parsed<AssignmentChange> parseAssignment(const ConfigStore& store,
                                         const std::vector<std::string>& words,
                                         const ReadText& readFile);

// Gives key and layer the change as the key editor stores it: the Fn function takes both
// layers of its key.
void applyChange(ConfigStore& store, int key, int layer, const AssignmentChange& change);

// "#RRGGBB" of a key's colour.
std::string colourText(const int rgb[3]);

// One line (UTF-8, nothing acting on a terminal) for every key and layer whose assignments
// do differently in a and b, then for every key whose colour differs; in a's language.
std::vector<std::string> profileDifferences(const ConfigStore& a, const ConfigStore& b);

} // namespace qorvantctl
