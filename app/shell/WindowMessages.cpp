/*
 * Connects the library's message sink to Qt. The bridge installs a sink that, from any thread,
 * posts a PostedMessageEvent to the bridge; on the GUI thread, event() looks the handle up in the
 * registry at delivery time and drops messages for handles no longer registered. The mutex only
 * guards the bridge pointer the sink reads.
 */
#include "app/shell/WindowMessages.h"

#include <QCoreApplication>

#include <map>
#include <mutex>

namespace {
std::mutex bridgeMutex;
MessageBridge* liveBridge = nullptr; // guarded by bridgeMutex

// Touched on the GUI thread only.
std::map<WindowHandle, MessageTarget*>& registry() {
    static std::map<WindowHandle, MessageTarget*> r;
    return r;
}
WindowHandle nextHandle = 0x1000;
} // namespace

QEvent::Type PostedMessageEvent::eventType() {
    // Registered once on first use; every event shares this type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

PostedMessageEvent::PostedMessageEvent(WindowHandle window, unsigned msg, std::uintptr_t w,
                                       std::intptr_t l)
    : QEvent(eventType()), window(window), msg(msg), w(w), l(l) {}

MessageBridge::MessageBridge() {
    {
        std::lock_guard lock(bridgeMutex);
        // Set before the sink is installed, so the first message already finds the bridge.
        liveBridge = this;
    }
    setMessageSink([](WindowHandle window, unsigned msg, std::uintptr_t w, std::intptr_t l) {
        std::lock_guard lock(bridgeMutex);
        // postEvent is thread-safe; holding the lock keeps the bridge alive meanwhile.
        if (liveBridge)
            QCoreApplication::postEvent(liveBridge, new PostedMessageEvent(window, msg, w, l));
    });
}

MessageBridge::~MessageBridge() {
    // The sink is removed first; taking the lock then waits for any sink call that is still
    // posting, so no event is posted to a bridge being destroyed.
    setMessageSink(nullptr);
    std::lock_guard lock(bridgeMutex);
    liveBridge = nullptr;
}

WindowHandle MessageBridge::registerWindow(MessageTarget* target) {
    // The counter only grows: the first handle is 0x1001, and no handle is given out twice.
    const WindowHandle handle = ++nextHandle;
    registry()[handle] = target;
    return handle;
}

void MessageBridge::unregisterWindow(WindowHandle handle) {
    registry().erase(handle);
}

bool MessageBridge::isRegistered(WindowHandle handle) {
    return registry().count(handle) != 0;
}

MessageTarget* MessageBridge::target(WindowHandle handle) {
    auto it = registry().find(handle);
    return it == registry().end() ? nullptr : it->second;
}

bool MessageBridge::event(QEvent* e) {
    if (e->type() != PostedMessageEvent::eventType())
        return QObject::event(e);
    auto* m = static_cast<PostedMessageEvent*>(e);
    // A handle unregistered since the post finds no target; the event is still taken as handled.
    if (MessageTarget* t = target(m->window))
        t->handlePostedMessage(m->msg, m->w, m->l);
    return true;
}
