#pragma once

// Holds back the compositor's own keyboard shortcuts from one window while it records
// keys, through the Wayland protocol for that (keyboard-shortcuts-inhibit, unstable v1).
// A Wayland client cannot take the keyboard; it can only ask the compositor to pass every
// key to its focused surface, shortcuts included. The compositor may not offer the
// protocol, may ask the user first (GNOME does, once) and may refuse or withdraw it at any
// time (GNOME and KDE give the shortcuts back on Super+Escape), so the state is reported
// as it changes.

#include <functional>
#include <memory>

class QWindow;

class WaylandShortcutsInhibitor {
public:
    enum class State {
        Off,         // nothing asked
        Unavailable, // not a Wayland client, no such protocol, or the window has no surface
        Asked,       // asked; the compositor has not said yes yet (it may be asking the user)
        Active,      // the compositor passes its shortcuts to the window
        Withdrawn,   // the compositor said no, or took its yes back
    };

    WaylandShortcutsInhibitor();
    ~WaylandShortcutsInhibitor();
    WaylandShortcutsInhibitor(const WaylandShortcutsInhibitor&) = delete;
    WaylandShortcutsInhibitor& operator=(const WaylandShortcutsInhibitor&) = delete;

    // Asks for the window (shown, a native Wayland window); any earlier request ends first.
    void inhibit(QWindow* window);
    // Gives the shortcuts back.
    void release();
    State state() const { return current; }

    // Called on every change of state.
    std::function<void(State)> onChange;

    // Whether this program was built with the protocol.
    static bool builtIn();

private:
    struct Request;
    void setState(State s);

    State current = State::Off;
    std::unique_ptr<Request> request;
};
