#include "app/shell/SimulatedKeyboard.h"

#include "app/shell/DeviceWorker.h"
#include "simulator/SimulatorSession.h"

#include <cstdio>

namespace {
void printFault(const SimulatorSession& session, SimulatorSession::Fault fault) {
    std::fprintf(stderr, "QORVANT: %s: %s\n", session.stateFile()->string().c_str(),
                 session.reason(fault).en.c_str());
}
} // namespace

bool installSimulatedKeyboard(const StartOptions& o, std::shared_ptr<SimulatorSession>& session) {
    if (!o.simulate)
        return true;
    session = std::make_shared<SimulatorSession>(o);
    if (const auto fault = session->open(); fault != SimulatorSession::Fault::None) {
        printFault(*session, fault);
        return false;
    }
    if (o.statePath) {
        std::weak_ptr<SimulatorSession> weak = session;
        DeviceWorker::setAfterTransfer([weak] {
            auto s = weak.lock();
            if (s && !s->save())
                printFault(*s, SimulatorSession::Fault::CannotSave);
        });
    }
    setHidBackend(session->keyboard());
    return true;
}
