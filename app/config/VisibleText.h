#pragma once

// Texts that come from outside (profile item names, the keyboard's version text, file
// names) may hold characters that are not meant to be seen: control characters that act
// on a terminal, and marks that reorder or break the line around them. Whatever shows such
// a text makes them visible instead.

#include <string>
#include <string_view>

// C0 controls, DEL, C1 controls, the bidirectional marks, embeddings, overrides and
// isolates, the Arabic letter mark, and the line and paragraph separators. (Defined here so
// that qorvantctl's text helpers use it without linking the store.)
constexpr bool isHiddenControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
           cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// The text as the program's windows show it: every such character becomes U+FFFD, the
// replacement character, which every font of the program can draw.
std::u16string visibleText(std::u16string_view text);
