#pragma once

#include "Text.h"

#include "simulator/SimulatorOptions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qorvantctl {

struct Options : SimulatorOptions {
    bool help = false;
    std::optional<std::filesystem::path> tracePath;
    std::string language = "en-US";
    std::string format = "text"; // counters: text, csv or json
    bool formatGiven = false;
    bool verify = false; // write, write-keys: read the keys back and compare
    std::string command;
    std::vector<std::string> args;
};

struct ParseResult {
    bool ok = false;
    Options options;
    Message error; // one line, without the program's name
};

// Options may stand before or after the command; "--" ends them.
ParseResult parseCommandLine(const std::vector<std::string>& argv);

// The text of --help, in the chosen language.
std::string usageText(const std::string& language);

} // namespace qorvantctl
