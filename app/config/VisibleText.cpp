/*
 * Copies the text, replacing each hidden control unit with U+FFFD, unit by unit.
 */
#include "app/config/VisibleText.h"

std::u16string visibleText(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& unit : out)
        if (isHiddenControl(unit))
            unit = u'\uFFFD';
    return out;
}
