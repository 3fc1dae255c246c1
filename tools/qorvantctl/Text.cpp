/*
 * Makes text safe to print by copying valid UTF-8 through unchanged and replacing hidden control
 * characters and undecodable bytes with hex escapes.
 */
#include "Text.h"

#include "app/config/VisibleText.h"

namespace qorvantctl {

namespace {

void appendEscape(std::string& out, char32_t value, bool wide) {
    static const char digits[] = "0123456789abcdef";
    out += wide ? "\\u" : "\\x";
    for (int shift = wide ? 12 : 4; shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 0xF];
}

} // namespace

std::string printable(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        std::size_t length = 1;
        if (!decodeUtf8At(utf8, i, cp, length)) {
            appendEscape(out, static_cast<unsigned char>(utf8[i]), false);
        } else if (isHiddenControl(cp)) {
            appendEscape(out, cp, cp > 0xFF);
        } else {
            out.append(utf8.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string printable(std::u16string_view text) {
    return printable(toUtf8(text));
}

} // namespace qorvantctl
