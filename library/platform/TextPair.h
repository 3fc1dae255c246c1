#pragma once

#include <string>

// A text meant for the user, in the program's two languages (UTF-8). The library shows
// nothing itself; where it knows why something was refused, it says so in both languages
// and the caller shows the one that fits.
struct TextPair {
    std::string en;
    std::string zh;
    // The Chinese text for exactly "zh-CN", else the English one.
    const std::string& in(const std::string& language) const {
        return language == "zh-CN" ? zh : en;
    }
};
