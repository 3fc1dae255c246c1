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
#include <iterator>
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

// The record of a short macro (play mode 0, one cycle, two codes) for layer 1..2, key
// 1..108, as the keyboard keeps it; hostile macro lengths need one on the keyboard.
Bytes shortMacroRecord(int layer, int key);

// Which reads each hostile mode makes fail. Reports a read does not expect are skipped, and
// so are records for no slot or of no kind; counts beyond a record or a piece are cut to
// it. What fails is an answer that never ends (garbage, no end marker) and a macro whose
// length claims chunks that are not its own.
struct HostileEffect {
    SimulatorBackend::Hostile mode;
    bool keys;     // the definition read
    bool light;    // the backlight read
    bool counters; // the counter read
};
inline constexpr HostileEffect kHostileEffects[] = {
    {SimulatorBackend::Hostile::Garbage, true, true, true},
    {SimulatorBackend::Hostile::WrongMarkers, false, false, false},
    {SimulatorBackend::Hostile::OversizeCounts, false, false, false},
    {SimulatorBackend::Hostile::OversizeLengths, true, false, false},
    {SimulatorBackend::Hostile::SlotsOutOfRange, false, false, false},
    {SimulatorBackend::Hostile::KindsOutOfRange, false, false, false},
    {SimulatorBackend::Hostile::NoEnd, true, true, true},
};
static_assert(std::size(kHostileEffects) == kHostileModes.size());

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
