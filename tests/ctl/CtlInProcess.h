#pragma once

// qorvantctl run inside the test program, its output and messages caught: the simulated
// keyboard can then be made to misbehave through the hook.

#include "Ctl.h"

#include <cstdio>
#include <string>
#include <vector>

struct CtlOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

// args without the program's name.
CtlOutcome runInProcess(std::vector<std::string> args, const qorvantctl::SimulatorHook& hook = {});

// What a temporary file holds; closes it.
std::string drain(std::FILE* f);
