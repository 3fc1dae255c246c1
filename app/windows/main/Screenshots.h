#pragma once

// Pictures of the main window in both languages and on both layers, and of the virtual
// keyboard, for the documentation. Runs without showing anything on screen when Qt's
// offscreen platform is used.

#include <filesystem>

class ConfigStore;
class SimulatorBackend;

// Sets the main window up on a 1000-pixel and on a 1080-pixel screen (display scales 1.0
// and 1.5), gives a few keys sample assignments and counts (from the simulated keyboard
// when there is one) and writes main-<zh|en>-<top|fn>.png and
// main-<zh|en>-<top|fn>-scale1.5.png into dir; then the virtual keyboard over it with a
// single key and with a combination picked: virtual-<zh|en>-<single|combo>[-scale1.5].png.
bool writeMainWindowScreenshots(ConfigStore& store, SimulatorBackend* sim,
                                const std::filesystem::path& dir);
