/*
 * Turns UTF-16 text into ASCII, writing '#' for every non-ASCII unit.
 */
#include "Text.h"

std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '#';
    return out;
}
