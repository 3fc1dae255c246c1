/*
 * Helpers for tests of the simulated keyboard. They build 64-byte bodies and a sample macro
 * record, and install a fresh simulator as the HID backend. MessageLog registers a message sink
 * while it lives and collects every posted message under its mutex, so params and clear see a
 * consistent list.
 */
#include "SimulatedKeyboard.h"

#include <algorithm>
#include <iterator>

SimulatorBackend::Body body(std::initializer_list<std::uint8_t> head, std::uint8_t fill) {
    SimulatorBackend::Body b;
    b.fill(fill);
    std::size_t i = 0;
    // The head values fill the body from index 0 in order; every later byte keeps the fill value.
    for (auto v : head)
        b[i++] = v;
    return b;
}

Bytes bodyOf(const SimulatorBackend::Report& report) {
    return Bytes(report.begin() + 1, report.end());
}

Bytes shortMacroRecord(int layer, int key) {
    Bytes record(64, 0);
    const std::uint8_t head[] = {0x00,
                                 0xF0,
                                 static_cast<std::uint8_t>(layer),
                                 static_cast<std::uint8_t>(key),
                                 2,
                                 1,
                                 0,
                                 0,
                                 30,
                                 0,
                                 2,
                                 0x04,
                                 0x05};
    // Only the leading bytes are set; the rest of the 64-byte record stays zero.
    std::copy(std::begin(head), std::end(head), record.begin());
    return record;
}

std::shared_ptr<SimulatorBackend> installSimulator(int model) {
    auto sim = std::make_shared<SimulatorBackend>(model);
    // The returned pointer shares ownership with the backend, so the test can drive the same
    // simulator the library talks to.
    setHidBackend(sim);
    return sim;
}

MessageLog::MessageLog() {
    // The sink captures this, so it must be removed before the log is destroyed; the lock makes
    // recording exclusive with params and clear.
    setMessageSink([this](WindowHandle h, unsigned msg, std::uintptr_t w, std::intptr_t l) {
        std::lock_guard lock(m);
        entries.push_back({h, msg, w, l});
    });
}

MessageLog::~MessageLog() {
    // Clearing the sink first stops any later message from reaching the destroyed log through the
    // captured pointer.
    setMessageSink(nullptr);
}

std::vector<std::uintptr_t> MessageLog::params(unsigned msg) {
    std::lock_guard lock(m);
    std::vector<std::uintptr_t> out;
    // The scan runs under the lock, so the caller gets a copy taken at one moment.
    for (const auto& e : entries)
        if (e.msg == msg)
            out.push_back(e.w);
    return out;
}

void MessageLog::clear() {
    std::lock_guard lock(m);
    entries.clear();
}
