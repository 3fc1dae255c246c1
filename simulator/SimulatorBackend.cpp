/*
 * Simulates the keyboard's HID link entirely in memory, so the host code can be run and tested
 * without hardware. SimulatorBackend owns one State, shared with every SimulatorDevice handle and
 * guarded by its mutex. Reports written to interface 1 go through State::receive, which updates
 * the stored records, lights and counters and queues reply bodies. Reads pop those bodies through
 * nextReply, which can garble, script or mutate them. The backend's setters arm faults such as
 * going silent, unplugging after a number of reports, hostile replies, latency and failed
 * enumeration. An unplug bumps a generation number, so every handle opened earlier stays dead, and
 * saveState/loadState keep the memory in a checksummed text file.
 */
#include "SimulatorBackend.h"

#include "FactoryDefaults.h"

#include "library/platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using Body = SimulatorBackend::Body;
using Report = SimulatorBackend::Report;

constexpr std::size_t kPiece = kLightPieceSize;
constexpr std::size_t kChunk = kBodySize;

// Any model outside 1..5 falls back to 1, so 0 and 7 both give model 1.
int clampModel(int model) {
    return model >= 1 && model <= 5 ? model : 1;
}

std::string defaultVersion(int model) {
    return "ZT40-M" + std::to_string(model) + " V1.03";
}

// Slots run layer by layer, with slot = layer * kKeyCount + (key - 1); slot kKeyCount + 2 is
// stored as layer 2, key 3. Bytes 5 and 6 are set only when the factory code is nonzero; otherwise
// the record stays zero after its header.
std::vector<std::uint8_t> factoryRecord(int model, int slot) {
    const int layer = slot / kKeyCount;
    const int key = slot % kKeyCount + 1;
    std::vector<std::uint8_t> r(kChunk, 0);
    r[kCodeByte] = kDefRecord;
    r[kRecordLayerByte] = static_cast<std::uint8_t>(layer + 1);
    r[kRecordKeyByte] = static_cast<std::uint8_t>(key);
    const std::uint8_t code = simFactoryCode(model, key, layer);
    if (code) {
        r[5] = 1;
        r[6] = code;
    }
    return r;
}

// Lowercase and two digits per byte, so 0x3A becomes "3a" and n bytes always give 2n characters.
std::string toHex(const std::uint8_t* p, std::size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(d[p[i] >> 4]);
        s.push_back(d[p[i] & 15]);
    }
    return s;
}

// Accepts lowercase digits only, so "AB" fails while "ab" gives 0xAB. An odd length also fails. On
// failure, out may hold the bytes decoded so far.
bool fromHex(const std::string& s, std::vector<std::uint8_t>& out) {
    if (s.size() % 2)
        return false;
    out.clear();
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int h = v(s[i]), l = v(s[i + 1]);
        if (h < 0 || l < 0)
            return false;
        out.push_back(static_cast<std::uint8_t>(h << 4 | l));
    }
    return true;
}

// 32-bit FNV-1a over the bytes of s. An empty string returns the offset basis unchanged.
std::uint32_t fnv1a(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Covers both ways a reply stream ends: the definition dump's end byte and the end body of a piece
// stream.
bool isEnd(const Body& b) {
    return b[kDefinitionReadEndByte] == kDefEnd || b[kCodeByte] == kPieceEnd;
}

} // namespace

// The keyboard's memory, its reply queue and the faults; guarded by `m`.
struct SimulatorBackend::State {
    mutable std::mutex m;
    int model = 1;
    std::array<std::vector<std::uint8_t>, kSlots> records;
    std::array<std::uint8_t, kLightBytes> light{};
    std::array<std::uint32_t, kKeys> counters{};
    std::string version;
    std::vector<FirmwareRecord> firmware;

    // Progress of a definition write, including a multi-chunk macro whose continuation chunks are
    // still expected.
    bool defWriteOpen = false;
    int pendingSlot = -1;
    int pendingChunks = 0;
    std::vector<std::uint8_t> pendingRecord;
    bool lightWriteOpen = false;
    std::size_t lightWritePos = 0;

    // Bodies the firmware has queued for the host, handed out in order by nextReply.
    std::deque<Body> replies;
    // Logs of every counted report on interface 1, read back through writtenReports and
    // readReports.
    std::vector<Report> written, read;

    // Countdowns for the stop and unplug faults; -1 means off.
    long long stopAfter = -1;
    long long unplugAfter = -1;
    bool answering = true;
    bool plugged = true;
    // Bumped on every unplug; a handle works only while its own generation matches this one.
    unsigned generation = 0;
    Hostile hostile = Hostile::None;
    bool scriptActive = false;
    bool scriptArmed = false; // a script answers the host's next request, not earlier
    std::deque<Body> script;
    std::function<void(Body&, std::size_t)> mutator;
    std::function<void(int, std::vector<std::uint8_t>&)> storeMutator;
    // Number of replies handed out since the mutator was last set; each call to the mutator gets
    // this number.
    std::size_t replyIndex = 0;
    std::vector<std::string> others;
    bool enumerationFails = false;
    std::chrono::microseconds latency{0};
    bool realTimeouts = false;
    // Fixed seed, so the Garbage mode produces the same byte sequence from run to run.
    std::uint32_t rng = 0x2545F491u;
    int outOfRangeTurn = 0;

    // The two interfaces share a path and differ only in the mi number, and the model's product
    // value is part of each path.
    std::string path(int mi) const {
        return std::string("\\\\?\\hid#vid_") + std::string(kVendorValue) + "&pid_" +
               std::string(productValueOf(model)) + "&mi_0" + std::to_string(mi) + "#qorvant-sim-" +
               std::to_string(model) + "-" + std::to_string(mi);
    }

    // Puts the memory back to factory state and drops half-done writes and queued replies. It
    // leaves the model, the faults and the report logs alone.
    void reset() {
        for (int s = 0; s < kSlots; ++s)
            records[static_cast<std::size_t>(s)] = factoryRecord(model, s);
        light.fill(0);
        counters.fill(0);
        version = defaultVersion(model);
        firmware.clear();
        defWriteOpen = lightWriteOpen = false;
        pendingSlot = -1;
        pendingChunks = 0;
        pendingRecord.clear();
        replies.clear();
    }

    // Bumping the generation kills handles opened before the unplug, even after the keyboard is
    // plugged back in.
    void unplugNow() {
        plugged = false;
        ++generation;
        replies.clear();
    }

    bool alive(unsigned gen) const { return plugged && gen == generation; }

    // Xorshift32 with shifts 13, 17 and 5. Nothing resets it, so the sequence continues across
    // faults and memory resets.
    std::uint32_t nextRandom() {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return rng;
    }

    // While a script is active the firmware's own replies are dropped, so the host sees only the
    // script.
    void reply(const Body& b) {
        if (!scriptActive)
            replies.push_back(b);
    }

    // Sends size bytes as pieces of at most kPiece bytes, each tagged with marker and its byte
    // count, then one end body. Size 2 * kPiece + 1 gives pieces of kPiece, kPiece and 1, then the
    // end. Size 0 gives only the end body.
    void queuePieces(std::uint8_t marker, const std::uint8_t* data, std::size_t size) {
        for (std::size_t sent = 0; sent < size;) {
            const std::size_t n = std::min(kPiece, size - sent);
            Body b{};
            b[kCodeByte] = marker;
            b[kPieceCountByte] = static_cast<std::uint8_t>(n);
            std::memcpy(b.data() + kPieceHeaderSize, data + sent, n);
            reply(b);
            sent += n;
        }
        Body end{};
        end[kCodeByte] = kPieceEnd;
        reply(end);
    }

    // Slots outside 0..kSlots-1 are dropped without notice.
    void storeRecord(int slot, std::vector<std::uint8_t> bytes) {
        if (slot >= 0 && slot < kSlots)
            records[static_cast<std::size_t>(slot)] = std::move(bytes);
    }

    // A record that arrived in a write.
    void storeWrittenRecord(int slot, std::vector<std::uint8_t> bytes) {
        // The store mutator may change a written record before it is kept, but never one set
        // through setStoredRecord.
        if (storeMutator && slot >= 0 && slot < kSlots)
            storeMutator(slot, bytes);
        storeRecord(slot, std::move(bytes));
    }

    // The keyboard's firmware: what it does with one report from the host.
    void receive(const Body& b) {
        // Continuation chunks of a long macro are taken whole, before any other check, so a chunk
        // that looks like a command is still stored as macro data.
        if (defWriteOpen && pendingChunks > 0) {
            pendingRecord.insert(pendingRecord.end(), b.begin(), b.end());
            if (--pendingChunks == 0)
                storeWrittenRecord(pendingSlot, std::move(pendingRecord));
            return;
        }
        // A body made only of kPieceEnd bytes closes a light write.
        if (std::all_of(b.begin(), b.end(), [](auto v) { return v == kPieceEnd; })) {
            lightWriteOpen = false;
            return;
        }
        // Commands need a zero first byte; any other body is ignored.
        if (b[0] != 0)
            return;
        switch (b[kCodeByte]) {
        // The record is taken from byte 2 on, and its length is its first byte plus 5. A first
        // byte of 3 keeps 8 bytes, and the record is valid when those bytes sum to a multiple of
        // 256. When the length runs past the body, the bytes are kept uncut and unchecked.
        case kFirmwareRecord: {
            FirmwareRecord rec;
            rec.bytes.assign(b.begin() + 2, b.end());
            const std::size_t len = static_cast<std::size_t>(rec.bytes[0]) + 5;
            if (len <= rec.bytes.size()) {
                rec.bytes.resize(len);
                unsigned sum = 0;
                for (auto v : rec.bytes)
                    sum += v;
                rec.valid = (sum & 0xFF) == 0;
            }
            firmware.push_back(std::move(rec));
            break;
        }
        case kDefStart:
            defWriteOpen = true;
            break;
        // Definition records are ignored unless a start came first, and so are bad layers, keys or
        // kinds. Layer 2, key 1 goes to slot kKeyCount.
        case kDefRecord: {
            if (!defWriteOpen)
                break;
            const int layer = b[kRecordLayerByte], key = b[kRecordKeyByte],
                      kind = b[kRecordKindByte];
            if (layer < 1 || layer > kLayerCount || key < 1 || key > kKeyCount ||
                kind > kMacroKindLast)
                break;
            const int slot = (layer - 1) * kKeyCount + key - 1;
            std::vector<std::uint8_t> rec(b.begin(), b.end());
            // Macro kinds carry a big-endian two-byte length. A length of kMacroChunkData + 1
            // needs 2 chunks, so one continuation chunk is awaited before the record is stored.
            // Lengths up to kMacroChunkData, including 0, are stored at once.
            if (kind >= 2) {
                const int length = b[kMacroLengthByte] * 256 + b[kMacroLengthByte + 1];
                const int chunks =
                    length > kMacroChunkData ? (length + kMacroChunkData - 1) / kMacroChunkData : 1;
                if (chunks > 1) {
                    pendingSlot = slot;
                    pendingChunks = chunks - 1;
                    pendingRecord = std::move(rec);
                    break;
                }
            }
            storeWrittenRecord(slot, std::move(rec));
            break;
        }
        case kDefEnd:
            defWriteOpen = false;
            break;
        // Each record is sent in kChunk-byte bodies, and a trailing partial chunk is never sent.
        // After all slots comes a body carrying kDefEnd at the read-end byte.
        case kDefRequest: {
            for (const auto& rec : records)
                for (std::size_t off = 0; off + kChunk <= rec.size(); off += kChunk) {
                    Body c;
                    std::memcpy(c.data(), rec.data() + off, kChunk);
                    reply(c);
                }
            Body end{};
            end[kDefinitionReadEndByte] = kDefEnd;
            reply(end);
            break;
        }
        case kLightStart:
            lightWriteOpen = true;
            lightWritePos = 0;
            break;
        // Each piece's count is capped at kPiece and at the room left, so once the light store is
        // full, further pieces store nothing.
        case kLightPiece:
            if (lightWriteOpen) {
                std::size_t n = std::min<std::size_t>(b[kPieceCountByte], kPiece);
                n = std::min(n, kLightBytes - lightWritePos);
                std::memcpy(light.data() + lightWritePos, b.data() + kPieceHeaderSize, n);
                lightWritePos += n;
            }
            break;
        case kLightRequest:
            queuePieces(kLightPiece, light.data(), light.size());
            break;
        // Each counter goes out as 4 little-endian bytes, so 0x01020304 is sent as 04 03 02 01.
        case kCounterRequest: {
            std::array<std::uint8_t, kCounterByteCount> bytes{};
            for (int k = 0; k < kKeys; ++k)
                for (int i = 0; i < 4; ++i)
                    bytes[static_cast<std::size_t>(4 * k + i)] =
                        static_cast<std::uint8_t>(counters[static_cast<std::size_t>(k)] >> (8 * i));
            queuePieces(kCounterRequest, bytes.data(), bytes.size());
            break;
        }
        // The version text starts at byte 2 and is cut to kVersionTextBytes; the rest of the body
        // stays zero.
        case kVersionQuery: {
            Body v{};
            v[kCodeByte] = kVersionQuery;
            std::memcpy(v.data() + 2, version.data(), std::min(version.size(), kVersionTextBytes));
            reply(v);
            break;
        }
        default:
            break;
        }
    }

    // Changes a firmware reply according to the hostile mode; scripted replies never pass through
    // here. In Garbage mode every byte is random, but end markers are replaced so a random body
    // never ends a stream. SlotsOutOfRange steps through its five layer/key pairs in turn, and the
    // turn carries on from reply to reply.
    void garble(Body& b) {
        switch (hostile) {
        case Hostile::None:
        case Hostile::NoEnd:
            break;
        case Hostile::Garbage:
            for (auto& v : b)
                v = static_cast<std::uint8_t>(nextRandom());
            if (b[kDefinitionReadEndByte] == kDefEnd)
                b[kDefinitionReadEndByte] = 0x16;
            if (b[kCodeByte] == kPieceEnd)
                b[kCodeByte] = 0x16;
            break;
        case Hostile::WrongMarkers:
            if (b[kCodeByte] == kDefRecord || b[kCodeByte] == kLightPiece ||
                b[kCodeByte] == kCounterRequest)
                b[kCodeByte] = 0x5A;
            break;
        case Hostile::OversizeCounts:
            if (b[kCodeByte] == kDefRecord && b[kRecordKindByte] == 0)
                b[kNormalHeaderSize - 1] = 0xFF; // the code count
            else if (b[kCodeByte] == kDefRecord && b[kRecordKindByte] == 1)
                b[kContinuousHeaderSize - 1] = 0xFF;
            else if (b[kCodeByte] == kLightPiece || b[kCodeByte] == kCounterRequest)
                b[kPieceCountByte] = 0xFF;
            break;
        case Hostile::OversizeLengths:
            if (b[kCodeByte] == kDefRecord && b[kRecordKindByte] >= 2 && b[kRecordKindByte] <= 4)
                b[kMacroLengthByte] = b[kMacroLengthByte + 1] = 0xFF;
            break;
        case Hostile::SlotsOutOfRange:
            if (b[kCodeByte] == kDefRecord) {
                static constexpr std::uint8_t bad[][2] = {
                    {3, 1}, {0, 5}, {1, 109}, {2, 0}, {255, 255}};
                const auto& p = bad[outOfRangeTurn++ % 5];
                b[kRecordLayerByte] = p[0];
                b[kRecordKeyByte] = p[1];
            }
            break;
        case Hostile::KindsOutOfRange:
            if (b[kCodeByte] == kDefRecord)
                b[kRecordKindByte] = 9;
            break;
        }
    }

    // The next reply to hand out, if any.
    bool nextReply(Body& out) {
        // Loops only so that NoEnd can skip end bodies. A script is served only once a write has
        // armed it, and scripted bodies skip NoEnd and garble but still reach the mutator.
        for (;;) {
            std::deque<Body>& q = scriptActive ? script : replies;
            if (q.empty() || (scriptActive && !scriptArmed))
                return false;
            out = q.front();
            q.pop_front();
            if (!scriptActive) {
                if (hostile == Hostile::NoEnd && isEnd(out))
                    continue;
                garble(out);
            }
            if (mutator)
                mutator(out, replyIndex);
            ++replyIndex;
            return true;
        }
    }

    // Counts one report against the faults; false when the keyboard is gone.
    bool countReport(unsigned gen) {
        if (!alive(gen))
            return false;
        if (unplugAfter == 0) {
            unplugAfter = -1;
            unplugNow();
            return false;
        }
        if (stopAfter == 0) {
            stopAfter = -1;
            answering = false;
        }
        if (unplugAfter > 0)
            --unplugAfter;
        if (stopAfter > 0)
            --stopAfter;
        return true;
    }
};

namespace {

// A handle on one interface of the simulated keyboard, tied to the generation current when it was
// opened. Only interface 1 exchanges data.
class SimulatorDevice : public HidDevice {
public:
    SimulatorDevice(std::shared_ptr<SimulatorBackend::State> state, int interfaceNumber,
                    unsigned generation)
        : state(std::move(state)), mi(interfaceNumber), generation(generation) {}

    // Byte 0 of a report is the report ID, and the body follows it; a short report is zero-padded.
    // Writes to interface 0 succeed without being counted or logged. Any counted write arms a
    // pending script, even while the keyboard is not answering.
    bool write(const std::uint8_t* report, std::size_t length) override {
        pause();
        std::lock_guard lock(state->m);
        if (!state->alive(generation) || !report || length == 0)
            return false;
        if (mi != 1)
            return true;
        if (!state->countReport(generation))
            return false;
        Report r{};
        std::memcpy(r.data(), report, std::min(length, r.size()));
        state->written.push_back(r);
        state->scriptArmed = true;
        if (state->answering) {
            Body b;
            std::memcpy(b.data(), r.data() + 1, b.size());
            state->receive(b);
        }
        return true;
    }

    // Returns the bytes copied, 0 when nothing came before the timeout, or -1 once the handle is
    // dead. A counted read that hits the stop fault gets no body and falls through to the timeout.
    int read(std::uint8_t* report, std::size_t length, int timeoutMs) override {
        pause();
        {
            std::lock_guard lock(state->m);
            if (!state->alive(generation) || !report)
                return -1;
            const bool pending = mi == 1 && state->answering &&
                                 (state->scriptActive ? state->scriptArmed && !state->script.empty()
                                                      : !state->replies.empty());
            if (pending) {
                if (!state->countReport(generation))
                    return -1;
                if (state->answering) {
                    Body b;
                    if (state->nextReply(b)) {
                        Report r{};
                        std::memcpy(r.data() + 1, b.data(), b.size());
                        state->read.push_back(r);
                        const std::size_t n = std::min(length, r.size());
                        std::memcpy(report, r.data(), n);
                        return static_cast<int>(n);
                    }
                }
            }
            if (!state->realTimeouts)
                return 0; // simulated time: the timeout passes at once
        }
        // With real timeouts on, the sleep happens after the lock is released, so other threads
        // can still work on the state.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(timeoutMs, 0)));
        return 0;
    }

private:
    // The latency is read under the lock but slept without it.
    void pause() {
        std::chrono::microseconds latency;
        {
            std::lock_guard lock(state->m);
            latency = state->latency;
        }
        if (latency.count() > 0)
            std::this_thread::sleep_for(latency);
    }

    std::shared_ptr<SimulatorBackend::State> state;
    int mi;
    unsigned generation;
};

} // namespace

SimulatorBackend::SimulatorBackend(int model) : state(std::make_shared<State>()) {
    state->model = clampModel(model);
    state->reset();
}

SimulatorBackend::~SimulatorBackend() = default;

// Other interfaces come first, then the simulated pair, which is listed only while plugged. When
// enumeration fails, paths is left empty.
bool SimulatorBackend::enumerate(std::vector<std::string>& paths) {
    std::lock_guard lock(state->m);
    paths.clear();
    if (state->enumerationFails)
        return false;
    paths = state->others;
    if (state->plugged) {
        paths.push_back(state->path(0));
        paths.push_back(state->path(1));
    }
    return true;
}

std::unique_ptr<HidDevice> SimulatorBackend::open(const std::string& path) {
    std::lock_guard lock(state->m);
    if (!state->plugged)
        return nullptr;
    for (int mi = 0; mi <= 1; ++mi)
        if (path == state->path(mi)) {
            // A new handle sees only reports that arrive after it was opened.
            if (mi == 1)
                state->replies.clear();
            // The handle keeps the current generation, so an unplug later in the run makes it
            // fail.
            return std::make_unique<SimulatorDevice>(state, mi, state->generation);
        }
    return nullptr;
}

int SimulatorBackend::model() const {
    std::lock_guard lock(state->m);
    return state->model;
}

std::string SimulatorBackend::keyboardPath() const {
    std::lock_guard lock(state->m);
    return state->path(1);
}

void SimulatorBackend::resetMemory() {
    std::lock_guard lock(state->m);
    state->reset();
}

// An out-of-range slot gives an empty record.
std::vector<std::uint8_t> SimulatorBackend::storedRecord(int slot) const {
    std::lock_guard lock(state->m);
    if (slot < 0 || slot >= kSlots)
        return {};
    return state->records[static_cast<std::size_t>(slot)];
}

void SimulatorBackend::setStoredRecord(int slot, const std::vector<std::uint8_t>& record) {
    std::lock_guard lock(state->m);
    state->storeRecord(slot, record);
}

std::array<std::uint8_t, SimulatorBackend::kLightBytes> SimulatorBackend::light() const {
    std::lock_guard lock(state->m);
    return state->light;
}

void SimulatorBackend::setLight(const std::array<std::uint8_t, kLightBytes>& bytes) {
    std::lock_guard lock(state->m);
    state->light = bytes;
}

std::array<std::uint32_t, SimulatorBackend::kKeys> SimulatorBackend::counters() const {
    std::lock_guard lock(state->m);
    return state->counters;
}

// Keys are numbered from 1, and an out-of-range key reads as 0.
std::uint32_t SimulatorBackend::counter(int keyIndex) const {
    std::lock_guard lock(state->m);
    if (keyIndex < 1 || keyIndex > kKeys)
        return 0;
    return state->counters[static_cast<std::size_t>(keyIndex - 1)];
}

// Adds to the counter, which wraps around past 2^32 - 1.
void SimulatorBackend::pressKey(int keyIndex, int times) {
    std::lock_guard lock(state->m);
    if (keyIndex < 1 || keyIndex > kKeys || times <= 0)
        return;
    state->counters[static_cast<std::size_t>(keyIndex - 1)] += static_cast<std::uint32_t>(times);
}

void SimulatorBackend::setCounter(int keyIndex, std::uint32_t value) {
    std::lock_guard lock(state->m);
    if (keyIndex >= 1 && keyIndex <= kKeys)
        state->counters[static_cast<std::size_t>(keyIndex - 1)] = value;
}

std::string SimulatorBackend::versionText() const {
    std::lock_guard lock(state->m);
    return state->version;
}

// Longer text is cut to what a version reply can carry.
void SimulatorBackend::setVersionText(const std::string& text) {
    std::lock_guard lock(state->m);
    state->version = text.substr(0, kVersionTextBytes);
}

std::vector<SimulatorBackend::FirmwareRecord> SimulatorBackend::firmwareRecords() const {
    std::lock_guard lock(state->m);
    return state->firmware;
}

std::size_t SimulatorBackend::invalidFirmwareRecords() const {
    std::lock_guard lock(state->m);
    return static_cast<std::size_t>(std::count_if(state->firmware.begin(), state->firmware.end(),
                                                  [](const auto& r) { return !r.valid; }));
}

bool SimulatorBackend::definitionWriteOpen() const {
    std::lock_guard lock(state->m);
    return state->defWriteOpen;
}

std::vector<SimulatorBackend::Report> SimulatorBackend::writtenReports() const {
    std::lock_guard lock(state->m);
    return state->written;
}

std::vector<SimulatorBackend::Report> SimulatorBackend::readReports() const {
    std::lock_guard lock(state->m);
    return state->read;
}

void SimulatorBackend::clearReportLog() {
    std::lock_guard lock(state->m);
    state->written.clear();
    state->read.clear();
}

// Only clearFaults turns answering back on once it has stopped.
void SimulatorBackend::stopAnsweringAfter(long long n) {
    std::lock_guard lock(state->m);
    state->stopAfter = n < 0 ? -1 : n;
}

void SimulatorBackend::unplugAfter(long long n) {
    std::lock_guard lock(state->m);
    state->unplugAfter = n < 0 ? -1 : n;
}

// Plugging back in does not revive old handles; the host has to open the device again.
void SimulatorBackend::setPlugged(bool plugged) {
    std::lock_guard lock(state->m);
    if (!plugged && state->plugged)
        state->unplugNow();
    else if (plugged)
        state->plugged = true;
}

bool SimulatorBackend::plugged() const {
    std::lock_guard lock(state->m);
    return state->plugged;
}

void SimulatorBackend::setHostile(Hostile mode) {
    std::lock_guard lock(state->m);
    state->hostile = mode;
}

// An empty script turns scripting off. A new one waits for the next write before it answers.
void SimulatorBackend::setReplyScript(std::vector<Body> bodies) {
    std::lock_guard lock(state->m);
    state->script.assign(bodies.begin(), bodies.end());
    state->scriptActive = !bodies.empty();
    state->scriptArmed = false;
}

// Reply numbering starts again at 0 for the new mutator.
void SimulatorBackend::setReplyMutator(std::function<void(Body&, std::size_t)> mutator) {
    std::lock_guard lock(state->m);
    state->mutator = std::move(mutator);
    state->replyIndex = 0;
}

void SimulatorBackend::setStoreMutator(
    std::function<void(int slot, std::vector<std::uint8_t>& record)> mutator) {
    std::lock_guard lock(state->m);
    state->storeMutator = std::move(mutator);
}

void SimulatorBackend::setOtherInterfaces(std::vector<std::string> paths) {
    std::lock_guard lock(state->m);
    state->others = std::move(paths);
}

void SimulatorBackend::setEnumerationFails(bool fails) {
    std::lock_guard lock(state->m);
    state->enumerationFails = fails;
}

void SimulatorBackend::setLatency(std::chrono::microseconds perReport) {
    std::lock_guard lock(state->m);
    state->latency = perReport;
}

void SimulatorBackend::setRealTimeouts(bool real) {
    std::lock_guard lock(state->m);
    state->realTimeouts = real;
}

// Memory, report logs, the random sequence and the out-of-range turn are kept. Handles killed by
// an unplug stay dead, because the generation is not restored.
void SimulatorBackend::clearFaults() {
    std::lock_guard lock(state->m);
    state->stopAfter = state->unplugAfter = -1;
    state->answering = true;
    state->plugged = true;
    state->hostile = Hostile::None;
    state->scriptActive = false;
    state->script.clear();
    state->mutator = nullptr;
    state->storeMutator = nullptr;
    state->replyIndex = 0;
    state->others.clear();
    state->enumerationFails = false;
    state->latency = std::chrono::microseconds{0};
    state->realTimeouts = false;
}

// The snapshot is taken under the lock and written after it is released. An empty version is saved
// as "-" because an empty hex word could not be read back as a field. The checksum line covers
// every line before it.
bool SimulatorBackend::saveState(const std::filesystem::path& file, FileResult* why) const {
    std::ostringstream out;
    {
        std::lock_guard lock(state->m);
        out << "QORVANT-SIM-STATE 1\n";
        out << "model " << state->model << "\n";
        out << "version "
            << (state->version.empty()
                    ? std::string("-")
                    : toHex(reinterpret_cast<const std::uint8_t*>(state->version.data()),
                            state->version.size()))
            << "\n";
        out << "light " << toHex(state->light.data(), state->light.size()) << "\n";
        out << "counters";
        for (auto c : state->counters)
            out << ' ' << c;
        out << "\n";
        for (int s = 0; s < kSlots; ++s) {
            const auto& r = state->records[static_cast<std::size_t>(s)];
            out << "slot " << s << ' ' << toHex(r.data(), r.size()) << "\n";
        }
        out << "firmware " << state->firmware.size() << "\n";
        for (const auto& f : state->firmware)
            out << "fw " << (f.valid ? 1 : 0) << ' ' << toHex(f.bytes.data(), f.bytes.size())
                << "\n";
    }
    std::string text = out.str();
    char sum[32];
    std::snprintf(sum, sizeof sum, "checksum %08x\n", fnv1a(text));
    text += sum;

    // Written beside the target and renamed over it, so a crash never leaves half a file.
    const FileResult saved = replaceFile(file, text);
    if (why)
        *why = saved;
    return saved.ok();
}

// Everything is parsed and checked into locals first, and the state is replaced only at the end,
// so a rejected file leaves the simulator as it was. Why reports only the file read, so a parse
// failure returns false with a successful result.
bool SimulatorBackend::loadState(const std::filesystem::path& file, FileResult* why) {
    std::string text;
    const FileResult read = readRegularFile(file, kMaxStateFileBytes, text);
    if (why)
        *why = read;
    if (!read.ok())
        return false;

    // The last checksum line must start its own line and match exactly, newline included.
    const auto sumPos = text.rfind("checksum ");
    if (sumPos == std::string::npos || (sumPos > 0 && text[sumPos - 1] != '\n'))
        return false;
    const std::string body = text.substr(0, sumPos);
    char expected[32];
    std::snprintf(expected, sizeof expected, "checksum %08x\n", fnv1a(body));
    if (text.substr(sumPos) != expected)
        return false;

    std::istringstream in(body);
    std::string line, word;
    // Reads the next line and checks that its first word is the expected keyword, leaving the rest
    // in fields.
    auto nextLine = [&](const char* keyword, std::istringstream& fields) {
        if (!std::getline(in, line))
            return false;
        fields.clear();
        fields.str(line);
        return (fields >> word) && word == keyword;
    };
    std::istringstream fields;

    if (!std::getline(in, line) || line != "QORVANT-SIM-STATE 1")
        return false;
    int model = 0;
    if (!nextLine("model", fields) || !(fields >> model) || model < 1 || model > 5)
        return false;

    std::string version;
    if (!nextLine("version", fields) || !(fields >> word))
        return false;
    if (word != "-") {
        std::vector<std::uint8_t> bytes;
        if (!fromHex(word, bytes) || bytes.size() > kVersionTextBytes)
            return false;
        version.assign(bytes.begin(), bytes.end());
    }

    std::array<std::uint8_t, kLightBytes> light{};
    {
        std::vector<std::uint8_t> bytes;
        if (!nextLine("light", fields) || !(fields >> word) || !fromHex(word, bytes) ||
            bytes.size() != kLightBytes)
            return false;
        std::copy(bytes.begin(), bytes.end(), light.begin());
    }

    std::array<std::uint32_t, kKeys> counters{};
    if (!nextLine("counters", fields))
        return false;
    // Exactly kKeys counters, each within 32 bits; an extra value is rejected just below.
    for (auto& c : counters) {
        unsigned long long v = 0;
        if (!(fields >> v) || v > 0xFFFFFFFFull)
            return false;
        c = static_cast<std::uint32_t>(v);
    }
    if (fields >> word)
        return false;

    // Slots must appear in order from 0, each non-empty and a whole number of chunks.
    std::array<std::vector<std::uint8_t>, kSlots> records;
    for (int s = 0; s < kSlots; ++s) {
        int slot = -1;
        auto& r = records[static_cast<std::size_t>(s)];
        if (!nextLine("slot", fields) || !(fields >> slot) || slot != s || !(fields >> word) ||
            !fromHex(word, r) || r.empty() || r.size() % kChunk != 0)
            return false;
    }

    std::size_t fwCount = 0;
    // The count is capped before the vector is sized, so a damaged count cannot ask for a huge
    // allocation.
    if (!nextLine("firmware", fields) || !(fields >> fwCount) || fwCount > 1000000)
        return false;
    std::vector<FirmwareRecord> firmware(fwCount);
    for (auto& rec : firmware) {
        int valid = -1;
        if (!nextLine("fw", fields) || !(fields >> valid) || (valid != 0 && valid != 1) ||
            !(fields >> word) || !fromHex(word, rec.bytes) ||
            rec.bytes.size() > kFirmwareRecordBytes)
            return false;
        rec.valid = valid == 1;
    }
    if (std::getline(in, line))
        return false; // anything left over is damage

    // Faults, logs and the generation are left unchanged; only memory, half-done writes and queued
    // replies are replaced.
    std::lock_guard lock(state->m);
    state->model = model;
    state->version = version;
    state->light = light;
    state->counters = counters;
    state->records = std::move(records);
    state->firmware = std::move(firmware);
    state->defWriteOpen = state->lightWriteOpen = false;
    state->pendingChunks = 0;
    state->replies.clear();
    return true;
}
