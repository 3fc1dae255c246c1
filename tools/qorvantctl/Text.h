#pragma once

#include "app/config/Utf8.h"
#include "library/platform/TextPair.h"

#include <string>
#include <string_view>

namespace qorvantctl {

// Text as the tool prints it to a terminal or a file meant for reading: UTF-8 in which
// nothing can act on the terminal. The characters of isHiddenControl (app/config) are
// written as escapes, "\x1b" or "\u202e"; so is every byte of the narrow form that is no
// valid UTF-8, as "\xHH" (file names are bytes).
std::string printable(std::u16string_view text);
std::string printable(std::string_view utf8);

// Every message the tool prints exists in English and Chinese.
using Message = TextPair;

} // namespace qorvantctl
