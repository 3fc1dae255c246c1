#pragma once

// What the desktop the program runs on offers: a notification area, a window manager that
// can give a minimised window back, and the primary screen's height in device pixels. One
// small seam, so that window tests can play any desktop.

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
};

// The desktop in use; the real one unless a test installed its own.
Desktop& desktop();
// nullptr restores the real desktop.
void setDesktop(std::shared_ptr<Desktop> d);

// A length in logical pixels on a screen with the given device-pixel ratio, in device pixels.
int toDevicePixels(int logical, double ratio);
