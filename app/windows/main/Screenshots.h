#pragma once

// Pictures of the main window in both languages and on both layers, and of the windows it
// opens, for the documentation. Runs without showing anything on screen when Qt's
// offscreen platform is used.

#include <filesystem>
#include <functional>

class ConfigStore;

// Presses a key on the keyboard `times` times (the program's start-up hands in the
// simulated keyboard's; the window knows no keyboard behind the library).
using ScreenshotKeyPresser = std::function<void(int keyIndex, int times)>;

// Sets the main window up on a 1000-pixel and on a 1080-pixel screen (display scales 1.0
// and 1.5), gives a few keys sample assignments and, when keys can be pressed, counts read
// from the keyboard, and writes main-<zh|en>-<top|fn>.png and
// main-<zh|en>-<top|fn>-scale1.5.png into dir, and with counts the heatmap,
// main-<zh|en>-heatmap[-scale1.5].png; then the virtual keyboard over it with a
// single key and with a combination picked: virtual-<zh|en>-<single|combo>[-scale1.5].png;
// the key editor in each of its seven categories:
// editor-<zh|en>-<single|macro|emulate|multimedia|mouse|function|power>[-scale1.5].png;
// the backlight and multi-key windows of models 1 and 4 with coloured keys,
// backlight-<zh|en>-model<1|4>[-scale1.5].png and multikey-...; and the firmware window during
// a download, firmware-<zh|en>[-scale1.5].png.
bool writeMainWindowScreenshots(ConfigStore& store, const ScreenshotKeyPresser& press,
                                const std::filesystem::path& dir);
