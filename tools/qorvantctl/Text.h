#pragma once

#include "library/platform/TextPair.h"

#include <string>
#include <string_view>

namespace qorvantctl {

// UTF-16 (as the store keeps its texts) to UTF-8 (as the terminal wants them). A lone
// surrogate becomes U+FFFD rather than producing invalid output.
std::string toUtf8(std::u16string_view text);

// Text as the tool prints it to a terminal or a file meant for reading: UTF-8 in which
// nothing can act on the terminal. The characters of isHiddenControl (app/config) are
// written as escapes, "\x1b" or "\u202e"; so is every byte of the narrow form that is no
// valid UTF-8, as "\xHH" (file names are bytes).
std::string printable(std::u16string_view text);
std::string printable(std::string_view utf8);

// Every message the tool prints exists in English and Chinese.
using Message = TextPair;

} // namespace qorvantctl
