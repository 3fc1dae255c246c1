#pragma once

#include "library/platform/TextPair.h"

#include <string>
#include <string_view>

namespace qorvantctl {

// UTF-16 (as the store keeps its texts) to UTF-8 (as the terminal wants them). A lone
// surrogate becomes U+FFFD rather than producing invalid output.
std::string toUtf8(std::u16string_view text);

// Every message the tool prints exists in English and Chinese.
using Message = TextPair;

} // namespace qorvantctl
