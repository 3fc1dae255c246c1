#pragma once

// The simulated keyboard as the tests use it: installed as the HID backend, the report
// bodies they compare, the messages the library posts, and every hostile mode.
//
// Nothing here links a twin of the library: the library's own tests bring the static
// twin, all others the shared QORVANTHWI.

#include "library/platform/Messages.h"
#include "simulator/SimulatorBackend.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A 64-byte body: the given leading bytes, the rest filled with `fill`.
SimulatorBackend::Body body(std::initializer_list<std::uint8_t> head, std::uint8_t fill = 0);
// The body of a report (the bytes after the report ID).
Bytes bodyOf(const SimulatorBackend::Report& report);

// Every way the simulated keyboard can garble its replies.
inline constexpr std::array<SimulatorBackend::Hostile, 7> kHostileModes = {
    SimulatorBackend::Hostile::Garbage,         SimulatorBackend::Hostile::WrongMarkers,
    SimulatorBackend::Hostile::OversizeCounts,  SimulatorBackend::Hostile::OversizeLengths,
    SimulatorBackend::Hostile::SlotsOutOfRange, SimulatorBackend::Hostile::KindsOutOfRange,
    SimulatorBackend::Hostile::NoEnd,
};

// A fresh simulated keyboard of the model, installed as the HID backend. Whoever calls it
// restores the real backend with setHidBackend(nullptr) when done.
std::shared_ptr<SimulatorBackend> installSimulator(int model);

// Records the messages the library posts while it lives.
class MessageLog {
public:
    struct Entry {
        WindowHandle window;
        unsigned msg;
        std::uintptr_t w;
        std::intptr_t l;
    };
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // The first parameters of every message `msg`, in order.
    std::vector<std::uintptr_t> params(unsigned msg);
    void clear();

    std::mutex m;
    std::vector<Entry> entries; // guarded by m
};
