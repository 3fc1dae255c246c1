#!/usr/bin/env bash
# Rebuilds the desktop program and writes pictures of its main window (both languages,
# both layers and the heatmap, display scales 1.0 and 1.5) and of the windows it opens (virtual keyboard,
# backlight and multi-key colour windows of models 1 and 4, firmware update, the focus ring of
# the main window and the key editor) into
# docs/screenshots/. Needs no display and no keyboard: the program runs on Qt's offscreen
# platform against the simulated keyboard.
#
#     scripts/screenshots.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
if [ ! -f "$BUILD_DIR/build.ninja" ] && [ ! -f "$BUILD_DIR/Makefile" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j2 --target QORVANT
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bin/QORVANT" --simulate --screenshot docs/screenshots
ls -1 docs/screenshots/*.png
