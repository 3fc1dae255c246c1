#include "library/image/CZT40.h"

#include "library/transport/CKeyboardUtil.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {
using Body = std::array<std::uint8_t, kBodySize>;
constexpr int kChunk = kRecordChunkSize;
} // namespace

int slotOf(int layerNumber, int keyIndex) {
    if (layerNumber < 1 || layerNumber > 2 || keyIndex < 1 || keyIndex > kKeyCount)
        return -1;
    return (layerNumber - 1) * kKeyCount + (keyIndex - 1);
}

CZT40::CZT40(CZT40Util* transport) : transport(transport) {}

CZT40::~CZT40() = default;

CKeyDefine* CZT40::definition(int slot) const {
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return slots[static_cast<std::size_t>(slot)].get();
}

void CZT40::setDefinition(int slot, std::unique_ptr<CKeyDefine> def) {
    if (slot < 0 || slot >= kSlotCount)
        return;
    slots[static_cast<std::size_t>(slot)] = std::move(def);
}

std::uint32_t CZT40::counter(int keyIndex) const {
    if (keyIndex < 1 || keyIndex > kKeyCount)
        return 0;
    const std::uint8_t* b = counterBytes.data() + 4 * (keyIndex - 1);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

bool CZT40::sendCommand(std::uint8_t code) {
    Body body{};
    body[kCodeByte] = code;
    return transport && transport->sendBody(body.data());
}

bool CZT40::writeDefinitions(WindowHandle window) {
    if (!sendCommand(kDefStart))
        return false;
    for (int layer = 1; layer <= 2; ++layer) {
        for (int key = 1; key <= kKeyCount; ++key) {
            const int s = slotOf(layer, key);
            CKeyDefine* def = definition(s);
            bool sent = false;
            if (def) {
                int size = 0;
                int header = 0;
                def->encode(nullptr, kChunk, &size, &header);
                if (size >= kChunk) {
                    std::vector<std::uint8_t> bytes;
                    try {
                        bytes.assign(static_cast<std::size_t>(size), 0);
                    } catch (const std::bad_alloc&) {
                        return false;
                    }
                    def->encode(bytes.data(), kChunk, &size, &header);
                    for (int off = 0; off + kChunk <= size; off += kChunk)
                        if (!transport->sendBody(bytes.data() + off))
                            return false;
                    sent = true;
                }
            }
            if (!sent) {
                Body body{};
                body[kCodeByte] = kDefRecord;
                body[kRecordLayerByte] = static_cast<std::uint8_t>(layer);
                body[kRecordKeyByte] = static_cast<std::uint8_t>(key);
                if (!transport->sendBody(body.data()))
                    return false;
            }
            postMessage(window, kMsgProgress, static_cast<std::uintptr_t>(s), 0);
        }
    }
    Body end;
    end.fill(kDefEnd);
    end[0] = 0x00;
    return transport->sendBody(end.data());
}

bool CZT40::readDefinitions(WindowHandle window) {
    if (transport)
        transport->discardPendingInput();
    if (!sendCommand(kDefRequest))
        return false;
    // A read given up half-way leaves the rest of the answer on its way; the next request
    // must not take it for its own.
    auto refuse = [this] {
        transport->markInputStale();
        return false;
    };
    Body body{};
    for (std::size_t reports = 0; reports < kMaxDefinitionReadReports; ++reports) {
        if (!transport->receiveBody(body.data()))
            return false;
        if (body[kDefinitionReadEndByte] == kDefEnd)
            return true;
        // The keyboard may send other reports on this interface while it answers (status,
        // keys); they are not part of the answer.
        if (body[kCodeByte] != kDefRecord)
            continue;
        const int layer = body[kRecordLayerByte];
        const int key = body[kRecordKeyByte];
        const int kind = body[kRecordKindByte];
        const int s = slotOf(layer, key);
        // A record for no slot of the image, or of a kind no class reads, has nowhere to
        // go: it is passed over, and the slots keep what they hold.
        if (s < 0 || kind > kMacroKindLast)
            continue;
        std::unique_ptr<CKeyDefine> def;
        if (kind == 0) {
            def = std::make_unique<CNormalKeyDefine>(key, layer, 0);
            def->decode(body.data(), kChunk, kChunk);
        } else if (kind == 1) {
            def = std::make_unique<CContinousKeyDefine>(key, layer, 1);
            def->decode(body.data(), kChunk, kChunk);
        } else {
            const int length = body[kMacroLengthByte] * 256 + body[kMacroLengthByte + 1];
            const int chunks =
                length > kMacroChunkData ? (length + kMacroChunkData - 1) / kMacroChunkData : 1;
            std::vector<std::uint8_t> joined(static_cast<std::size_t>(kChunk * chunks));
            std::memcpy(joined.data(), body.data(), kBodySize);
            for (int c = 1; c < chunks; ++c) {
                ++reports;
                std::uint8_t* chunk = joined.data() + kChunk * c;
                if (!transport->receiveBody(chunk))
                    return false;
                // Every chunk of a macro repeats the record's header; a report that does not
                // is no part of this macro (a length that claims more than was sent), and
                // joining it would store another record's bytes as this macro's items.
                if (std::memcmp(chunk, body.data(), kMacroHeaderSize) != 0)
                    return refuse();
            }
            def = std::make_unique<CMacroKeyDefine>(key, layer, kind);
            def->decode(joined.data(), kChunk, kChunk * chunks);
        }
        setDefinition(s, std::move(def));
        postMessage(window, kMsgProgress, static_cast<std::uintptr_t>(s), 0);
    }
    return refuse(); // a keyboard that never ends its answer
}

bool CZT40::writeLight() {
    if (!sendCommand(kLightStart))
        return true;
    std::size_t sent = 0;
    while (sent < kLightByteCount) {
        const std::size_t n = std::min<std::size_t>(kLightPieceSize, kLightByteCount - sent);
        Body body{};
        body[kCodeByte] = kLightPiece;
        body[kPieceCountByte] = static_cast<std::uint8_t>(n);
        std::memcpy(body.data() + kPieceHeaderSize, light.data() + sent, n);
        if (!transport->sendBody(body.data()))
            return true;
        sent += n;
    }
    Body end;
    end.fill(kPieceEnd);
    transport->sendBody(end.data());
    return true;
}

bool CZT40::readPieces(std::uint8_t request, std::uint8_t marker, std::uint8_t* target,
                       std::size_t capacity) {
    if (transport)
        transport->discardPendingInput();
    if (!sendCommand(request))
        return false;
    auto refuse = [this] {
        transport->markInputStale();
        return false;
    };
    std::size_t received = 0;
    Body body{};
    for (std::size_t reports = 0; reports < kMaxPieceReadReports; ++reports) {
        if (!transport->receiveBody(body.data()))
            return false;
        // The end may come before the whole table (or at once): what was not sent keeps
        // its bytes.
        if (body[kCodeByte] == kPieceEnd)
            return true;
        // Other reports on the interface are not part of the answer.
        if (body[kCodeByte] != marker)
            continue;
        // A piece never carries more than its report holds, and the table never takes
        // more than it has room for: the rest of an overlong answer is dropped.
        const std::size_t n =
            std::min<std::size_t>({body[kPieceCountByte], static_cast<std::size_t>(kLightPieceSize),
                                   capacity - received});
        std::memcpy(target + received, body.data() + kPieceHeaderSize, n);
        received += n;
    }
    return refuse();
}

bool CZT40::readLight() {
    return readPieces(kLightRequest, kLightPiece, light.data(), light.size());
}

bool CZT40::readCounters() {
    return readPieces(kCounterRequest, kCounterRequest, counterBytes.data(), counterBytes.size());
}

bool CZT40::clearDefinitions() {
    for (auto& slot : slots)
        slot.reset();
    return true;
}
