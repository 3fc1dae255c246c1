#include "library/firmware/FirmwareDownload.h"

#include "library/firmware/HexDigit.h"
#include "library/transport/CKeyboardUtil.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// The download does not judge the text: anything that is no digit counts as 0.
int hexValue(char c) {
    return std::max(hexDigitValue(c), 0);
}

// Lines end at CR, and one LF right after a CR is skipped; any other LF belongs to its
// line (and ends the conversion of its digits). A text without any CR at all (a file saved
// with Unix line ends) would be one long line: its lines end at LF instead.
struct LineRules {
    char end;
    bool skipLfAfterCr;
};

LineRules lineRulesOf(std::string_view text) {
    return text.find('\r') != std::string_view::npos ? LineRules{'\r', true}
                                                     : LineRules{'\n', false};
}

std::size_t lineEnd(std::string_view text, std::size_t from, LineRules rules) {
    const auto end = text.find(rules.end, from);
    return end == std::string_view::npos ? text.size() : end;
}

std::size_t nextLine(std::string_view text, std::size_t end, LineRules rules) {
    if (end >= text.size())
        return text.size();
    if (rules.skipLfAfterCr && end + 1 < text.size() && text[end + 1] == '\n')
        return end + 2;
    return end + 1;
}

} // namespace

bool downloadFirmware(CKeyboardUtil& transport, const char* data, int length, WindowHandle window) {
    if (!data || length <= 0 || data[0] != ':')
        return false;
    std::size_t size = 0;
    while (size < static_cast<std::size_t>(length) && data[size] != 0)
        ++size;
    const std::string_view text(data, size);

    const LineRules rules = lineRulesOf(text);
    // T: the number of line ends, so the last record brings the bar to 150 (a last line
    // without its line end is counted too, and a text without any line end is one line).
    std::size_t total = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = lineEnd(text, pos, rules);
        if (end < text.size() || end > pos)
            ++total;
        pos = nextLine(text, end, rules);
    }
    if (total == 0)
        return true;

    long long sum = 0;
    long long last = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = lineEnd(text, pos, rules);
        const std::string_view line = text.substr(pos, end - pos);
        if (line.empty())
            return true; // an empty line ends the download
        if (line[0] != ':')
            return false;
        if (line.size() > static_cast<std::size_t>(kFirmwareMaxLineLength))
            return false;

        std::array<std::uint8_t, kBodySize> body{};
        body[kCodeByte] = kFirmwareRecord;
        std::size_t out = 2;
        for (std::size_t i = 1; i < line.size() && line[i] != '\n' && out < kBodySize; i += 2) {
            const int high = hexValue(line[i]);
            const int low = i + 1 < line.size() ? hexValue(line[i + 1]) : 0;
            body[out++] = static_cast<std::uint8_t>(high << 4 | low);
        }
        if (!transport.sendBody(body.data()))
            return false;

        sum += kFirmwareProgressScale;
        const long long p = sum / static_cast<long long>(total);
        if (p > last) {
            last = p;
            postMessage(window, kMsgProgress, static_cast<std::uintptr_t>(p), 0);
        }
        pos = nextLine(text, end, rules);
    }
    return true;
}
