#!/usr/bin/env bash
# Installs everything needed to build, test and run QORVANT on Debian 12.
#     scripts/deps.sh [packaging]
# "packaging" adds the tools that make and check the Debian package (scripts/package.sh).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
extra=()
if [ "${1:-}" = packaging ]; then
    extra=(dpkg-dev file lintian desktop-file-utils appstream debootstrap)
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev \
    libhidapi-dev libudev-dev \
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxcb1-dev \
    fonts-wqy-microhei fonts-liberation2 \
    libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev \
    xvfb xauth xdg-utils xdotool x11-xkb-utils "${extra[@]}" >/dev/null
# The real hidraw path in tests: umockdev emulates sysfs, udev and the keyboard's nodes.
$SUDO apt-get install -y -qq --no-install-recommends umockdev libumockdev-dev >/dev/null
# The screen-reader test: the desktop's accessibility bus and registry, their Python client and a session bus.
$SUDO apt-get install -y -qq --no-install-recommends at-spi2-core python3-pyatspi dbus-x11 >/dev/null
# Wayland: Qt's Wayland platform and client module with the protocol the recorder uses to
# hold back the compositor's shortcuts, and a headless sway session with its tools for the
# tests under a real compositor (tests/wayland).
$SUDO apt-get install -y -qq --no-install-recommends \
    qt6-wayland qt6-wayland-dev qt6-wayland-dev-tools qt6-base-private-dev wayland-protocols \
    libwayland-bin sway swaybg grim wayvnc xwayland >/dev/null
