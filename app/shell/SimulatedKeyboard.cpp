/*
 * Sets up the simulated keyboard when the options ask for it: opens a simulator session, prints
 * any open fault to stderr and returns false, and otherwise makes the session's keyboard the HID
 * backend; with a state path, DeviceWorker's after-transfer callback also saves the session.
 */
#include "app/shell/SimulatedKeyboard.h"

#include "app/shell/DeviceWorker.h"
#include "simulator/SimulatorSession.h"

#include <cstdio>

namespace {
void printFault(const SimulatorSession& session, SimulatorSession::Fault fault,
                const FileResult& file) {
    std::fprintf(stderr, "QORVANT: %s: %s\n", session.stateFile()->string().c_str(),
                 session.reason(fault, file).en.c_str());
}
} // namespace

bool installSimulatedKeyboard(const StartOptions& o, std::shared_ptr<SimulatorSession>& session) {
    if (!o.simulate)
        return true;
    session = std::make_shared<SimulatorSession>(o);
    FileResult file;
    if (const auto fault = session->open(&file); fault != SimulatorSession::Fault::None) {
        printFault(*session, fault, file);
        return false;
    }
    if (o.statePath) {
        // A weak reference, so the callback does not keep the session alive; once the session is
        // gone, the callback skips the save.
        std::weak_ptr<SimulatorSession> weak = session;
        DeviceWorker::setAfterTransfer([weak] {
            auto s = weak.lock();
            FileResult saved;
            if (s && !s->save(&saved))
                printFault(*s, SimulatorSession::Fault::CannotSave, saved);
        });
    }
    setHidBackend(session->keyboard());
    return true;
}
