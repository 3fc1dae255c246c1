#include "app/shell/StartLanguage.h"

#include <cstdlib>

std::string startLanguage(const EnvironmentLookup& lookup) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        if (!value || !*value)
            continue;
        std::string locale(value);
        // LANGUAGE is a list of preferences, "zh_CN:en".
        locale = locale.substr(0, locale.find(':'));
        if (locale.empty())
            continue;
        // "C", "C.UTF-8", "POSIX": no language named; the program's own first language.
        const std::string base = locale.substr(0, locale.find_first_of("._@"));
        if (base == "C" || base == "POSIX")
            return "zh-CN";
        return locale.rfind("zh", 0) == 0 ? "zh-CN" : "en-US";
    }
    return "zh-CN";
}

std::string startLanguage() {
    return startLanguage([](const char* name) { return std::getenv(name); });
}
