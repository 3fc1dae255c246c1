#pragma once

// The application object: finds the keyboard model, loads the model's pictures and the
// shared drawing objects, fills the store's name tables and runs the main window.

#include <functional>
#include <string>
#include <vector>

class CZT40HWI;
class ConfigStore;

class CZT40App {
public:
    // The program's one configuration store.
    static ConfigStore& store();

    // Asks for the model, retrying while none is found: at most 12 calls; every call after
    // the first is followed by a pause of 1000 ms. beforeRetry, when given, learns the
    // number of each call after the first (2..12) before it is made.
    static int detectModel(CZT40HWI& device, const std::function<void(int ms)>& pause,
                           const std::function<void(int attempt)>& beforeRetry = {});
    // The same, showing the detection window with the attempt count from the first retry
    // on until detection ends.
    static int detectModelShowingProgress(CZT40HWI& device,
                                          const std::function<void(int ms)>& pause);
    static constexpr int kDetectionCalls = 12;

    // Hands the main window the windows its commands open (key editor, backlight, firmware
    // update).
    static void installWindowRunners();

    // The whole run; returns the process exit status.
    static int run(int argc, char** argv);
};
