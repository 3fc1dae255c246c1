#pragma once

// What a command line asks of the simulated keyboard (the program's and qorvantctl's
// share these two options and their meaning):
//     --simulate[=MODEL]   a simulated keyboard of model 1..5 instead of USB
//     --state FILE         its memory lives in FILE

#include <filesystem>
#include <optional>

struct SimulatorOptions {
    bool simulate = false;
    int model = 1;
    // True when the model was spelled out (--simulate=MODEL), so that a state file of
    // another model is refused instead of silently winning.
    bool modelGiven = false;
    std::optional<std::filesystem::path> statePath;
};
