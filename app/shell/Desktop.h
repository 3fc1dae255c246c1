#pragma once

// What the desktop the program runs on offers: a notification area, a window manager that
// can give a minimised window back, the primary screen's height and free area in device
// pixels, and whether windows are composed (so that they can have transparent pixels).
// One small seam, so that window tests can play any desktop.

#include <QRect>
#include <QSize>

#include <memory>

class Desktop {
public:
    virtual ~Desktop() = default;

    // A notification area (system tray) is there to hold the program's icon.
    virtual bool hasNotificationArea() const;
    // A window manager runs that can hand a minimised window back to the user. False where
    // that cannot be told (a bare X server, the offscreen platform).
    virtual bool hasWindowManager() const;
    // Height of the primary screen in device pixels: the display scale is computed from it,
    // so a 2160-pixel screen counts as 2160 whatever scaling the desktop applies.
    virtual int screenHeightInDevicePixels() const;
    // The part of the primary screen that windows may cover (panels and docks left out),
    // in Qt's logical pixels; empty where there is no real screen to fit (the offscreen
    // platform).
    QRect availableArea() const;
    // The same area's size in device pixels.
    virtual QSize availableSizeInDevicePixels() const;
    // Windows are composed: a window's transparent pixels show what lies below it
    // (Wayland; X11 while a compositing manager runs). Elsewhere only a shape cuts a
    // window's outline.
    virtual bool composesWindows() const;
};

// The desktop in use; the real one unless a test installed its own.
Desktop& desktop();
// nullptr restores the real desktop.
void setDesktop(std::shared_ptr<Desktop> d);

// Chooses the Qt platform before the application object exists, unless the user chose
// one: native Wayland in a Wayland session and X11 otherwise, each falling back to the
// other, so the program starts where only one of the two platform plugins is installed.
void choosePlatformOrder();

// A length in logical pixels on a screen with the given device-pixel ratio, in device pixels.
int toDevicePixels(int logical, double ratio);
