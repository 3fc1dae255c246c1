#pragma once

// The language the program starts in, from the desktop's: Chinese when the desktop speaks
// Chinese or names no language (unset, C, POSIX), English for any other.

#include <functional>
#include <string>

// Looks a variable up; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// "zh-CN" or "en-US" from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, the first one set and not
// empty deciding (LANGUAGE by its first entry).
std::string startLanguage(const EnvironmentLookup& lookup);
// The same from the process environment.
std::string startLanguage();
