#include "app/shell/WaylandShortcutsInhibitor.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef QORVANT_HAVE_WAYLAND_INHIBIT
#include "qwayland-keyboard-shortcuts-inhibit-unstable-v1.h"

#include <QtWaylandClient/QWaylandClientExtensionTemplate>
#include <qpa/qplatformnativeinterface.h>

namespace {

// The compositor's global for the protocol, bound once for the program's run.
class InhibitManager final : public QWaylandClientExtensionTemplate<InhibitManager>,
                             public QtWayland::zwp_keyboard_shortcuts_inhibit_manager_v1 {
public:
    InhibitManager() : QWaylandClientExtensionTemplate<InhibitManager>(1) {
        // The globals are known by now: bind at once, so the answer is there at the first
        // recording rather than one turn of the event loop later.
        initialize();
    }
    ~InhibitManager() override {
        if (isActive())
            destroy();
    }
};

InhibitManager* manager() {
    // Only a Wayland client may make one; Qt's Wayland integration takes it down with the
    // application (the object is left to the process end on purpose: Qt's own objects
    // must not be gone before it).
    static InhibitManager* m = new InhibitManager;
    return m->isActive() ? m : nullptr;
}

} // namespace

struct WaylandShortcutsInhibitor::Request final
    : public QtWayland::zwp_keyboard_shortcuts_inhibitor_v1 {
    Request(::zwp_keyboard_shortcuts_inhibitor_v1* object, WaylandShortcutsInhibitor& owner)
        : QtWayland::zwp_keyboard_shortcuts_inhibitor_v1(object), owner(owner) {}
    ~Request() override { destroy(); }

    void zwp_keyboard_shortcuts_inhibitor_v1_active() override { owner.setState(State::Active); }
    void zwp_keyboard_shortcuts_inhibitor_v1_inactive() override {
        owner.setState(State::Withdrawn);
    }

    WaylandShortcutsInhibitor& owner;
};

bool WaylandShortcutsInhibitor::builtIn() {
    return true;
}

void WaylandShortcutsInhibitor::inhibit(QWindow* window) {
    release();
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    InhibitManager* m = wayland && native && window ? manager() : nullptr;
    auto* surface = m && window->handle()
                        ? static_cast<::wl_surface*>(
                              native->nativeResourceForWindow(QByteArrayLiteral("surface"), window))
                        : nullptr;
    auto* seat = m ? static_cast<::wl_seat*>(
                         native->nativeResourceForIntegration(QByteArrayLiteral("wl_seat")))
                   : nullptr;
    if (!surface || !seat) {
        setState(State::Unavailable);
        return;
    }
    setState(State::Asked);
    request = std::make_unique<Request>(m->inhibit_shortcuts(surface, seat), *this);
}

#else

struct WaylandShortcutsInhibitor::Request {};

bool WaylandShortcutsInhibitor::builtIn() {
    return false;
}

void WaylandShortcutsInhibitor::inhibit(QWindow*) {
    release();
    setState(State::Unavailable);
}

#endif

WaylandShortcutsInhibitor::WaylandShortcutsInhibitor() = default;

WaylandShortcutsInhibitor::~WaylandShortcutsInhibitor() {
    onChange = nullptr;
    release();
}

void WaylandShortcutsInhibitor::release() {
    request.reset();
    setState(State::Off);
}

void WaylandShortcutsInhibitor::setState(State s) {
    if (s == current)
        return;
    current = s;
    if (onChange)
        onChange(s);
}
