#include "app/shell/Desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

#include <cmath>
#include <cstdlib>

#if __has_include(<xcb/xcb.h>) && defined(QORVANT_HAVE_XCB)
#include <xcb/xcb.h>
#define QORVANT_X11_WM_CHECK 1
#endif

namespace {

#ifdef QORVANT_X11_WM_CHECK
// The window a property names, or 0.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_cookie_t ck = xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, ck, nullptr);
    xcb_window_t result = 0;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
        xcb_get_property_value_length(reply) >= 4)
        result = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return result;
}

// A running EWMH window manager names its check window on the root window, and the check
// window names itself (a name left behind by a window manager that has ended does not).
bool x11WindowManagerRuns() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    static const char kName[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    const xcb_atom_t check = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    const xcb_window_t w = windowProperty(c, screen->root, check);
    return w != 0 && windowProperty(c, w, check) == w;
}
#endif

class RealDesktop final : public Desktop {};

std::shared_ptr<Desktop>& current() {
    static std::shared_ptr<Desktop> d = std::make_shared<RealDesktop>();
    return d;
}

} // namespace

bool Desktop::hasNotificationArea() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool Desktop::hasWindowManager() const {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
#ifdef QORVANT_X11_WM_CHECK
        return x11WindowManagerRuns();
#else
        return false; // cannot be told: be safe
#endif
    }
    // Wayland compositors, Windows and macOS always manage windows; the offscreen,
    // minimal and framebuffer platforms have nobody who could.
    return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("windows") ||
           platform == QLatin1String("cocoa");
}

int Desktop::screenHeightInDevicePixels() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1080;
    return toDevicePixels(screen->geometry().height(), screen->devicePixelRatio());
}

Desktop& desktop() {
    return *current();
}

void setDesktop(std::shared_ptr<Desktop> d) {
    current() = d ? std::move(d) : std::make_shared<RealDesktop>();
}

int toDevicePixels(int logical, double ratio) {
    return static_cast<int>(std::lround(static_cast<double>(logical) * ratio));
}
