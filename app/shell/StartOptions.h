#pragma once

// The program's few command-line options, for running and showing it without a
// keyboard:
//     --simulate[=MODEL]   run against the built-in simulated keyboard of model 1..5
//     --state FILE         with --simulate: the simulated keyboard's memory lives in FILE
//                          (loaded at start when it exists, saved after every transfer)
//     --screenshot DIR     write pictures of the main window and the windows it opens to
//                          DIR and end
//     --virtual-keyboard[=MODE]  a click on a key opens the virtual keyboard in mode 1
//                          (one key) or 2 (a combination) and prints the pick
//     --help

#include "simulator/SimulatorOptions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct StartOptions : SimulatorOptions {
    std::optional<std::filesystem::path> screenshotDir;
    int virtualKeyboard = 0; // 0: key clicks open the key editor
    bool help = false;
};

struct StartOptionsResult {
    StartOptions options;
    std::string error; // empty: parsed
};

StartOptionsResult parseStartOptions(const std::vector<std::string>& args);
const char* startOptionsHelp();
