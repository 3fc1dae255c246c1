/*
 * Answers what the desktop offers mostly through Qt; on X11, when built with XCB, it asks the X
 * server directly whether a window manager and a compositing manager run. The answering object
 * sits in a function-local shared_ptr that setDesktop can replace, and callers reach it through
 * desktop(). choosePlatformOrder works on the environment alone and must run before the
 * application object reads QT_QPA_PLATFORM.
 */
#include "app/shell/Desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if __has_include(<xcb/xcb.h>) && defined(QORVANT_HAVE_XCB)
#include <xcb/xcb.h>
#define QORVANT_X11_WM_CHECK 1
#endif

namespace {

#ifdef QORVANT_X11_WM_CHECK
// The window a property names, or 0.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    // Asks for one 32-bit item (the length counts 4-byte units); a reply of another type, format
    // or size leaves the result 0.
    xcb_get_property_cookie_t ck = xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, ck, nullptr);
    xcb_window_t result = 0;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
        xcb_get_property_value_length(reply) >= 4)
        result = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    // free on a null reply does nothing, so a failed request needs no branch of its own.
    std::free(reply);
    return result;
}

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The atom of a name, XCB_ATOM_NONE when the server has none; onlyIfExists: do not make it.
xcb_atom_t atomOf(xcb_connection_t* c, const char* name, bool onlyIfExists) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c,
                              xcb_intern_atom(c, onlyIfExists ? 1 : 0,
                                              static_cast<std::uint16_t>(std::strlen(name)), name),
                              nullptr);
    const xcb_atom_t result = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    return result;
}

// A running EWMH window manager names its check window on the root window, and the check
// window names itself (a name left behind by a window manager that has ended does not).
bool x11WindowManagerRuns() {
    xcb_connection_t* c = x11Connection();
    if (!c)
        return false;
    // With onlyIfExists set, an atom nobody has interned comes back as none: no window manager has
    // announced itself, and the answer is false at once.
    const xcb_atom_t check = atomOf(c, "_NET_SUPPORTING_WM_CHECK", true);
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    const xcb_window_t w = windowProperty(c, screen->root, check);
    return w != 0 && windowProperty(c, w, check) == w;
}

// A compositing manager owns the selection _NET_WM_CM_S0 while it runs (Xwayland's own
// window manager does too).
bool x11CompositorRuns() {
    xcb_connection_t* c = x11Connection();
    if (!c)
        return false;
    // Here the atom is made if missing, since a selection's owner can only be asked by atom; a new
    // atom simply has no owner.
    const xcb_atom_t selection = atomOf(c, "_NET_WM_CM_S0", false);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}
#endif

// Adds nothing: every question is answered by the base class's own definitions below.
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
    // Logical height times the ratio: 1080 logical pixels at a ratio of 2 give 2160.
    return toDevicePixels(screen->geometry().height(), screen->devicePixelRatio());
}

QRect Desktop::availableArea() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};
    return screen->availableGeometry();
}

QSize Desktop::availableSizeInDevicePixels() const {
    const QRect free = availableArea();
    if (free.isEmpty())
        return {};
    // primaryScreen is not null here, as availableArea returns a non-empty area only when a screen
    // exists.
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    return QSize(toDevicePixels(free.width(), ratio), toDevicePixels(free.height(), ratio));
}

bool Desktop::composesWindows() const {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
#ifdef QORVANT_X11_WM_CHECK
    if (platform == QLatin1String("xcb"))
        return x11CompositorRuns();
#endif
    return false;
}

void choosePlatformOrder() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    const bool waylandSession =
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    // Qt tries the listed platforms left to right and uses the first whose plugin loads.
    qputenv("QT_QPA_PLATFORM", waylandSession ? "wayland;xcb" : "xcb;wayland");
}

Desktop& desktop() {
    return *current();
}

void setDesktop(std::shared_ptr<Desktop> d) {
    // A null pointer installs a fresh real desktop, so desktop() always has an object to return.
    current() = d ? std::move(d) : std::make_shared<RealDesktop>();
}

int toDevicePixels(int logical, double ratio) {
    // Rounds to the nearest integer, halves away from zero: 733 logical pixels at a ratio of 1.5
    // are 1099.5, giving 1100.
    return static_cast<int>(std::lround(static_cast<double>(logical) * ratio));
}
