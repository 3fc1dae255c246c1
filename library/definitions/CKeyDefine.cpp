/*
 * Encodes and decodes the keyboard's record for one key on one layer. Normal and continuous
 * records fill a single report, while a macro record spans as many report-sized chunks as its data
 * needs. The one-report encoders pass through sizeQuery and prepareBuffer before writeHeader and
 * their own fields. The macro encoder reports its size itself and writes the header into every
 * chunk. Multi-byte numbers go high byte first, and decoders cut each count to both the kind's
 * maximum and the bytes that arrived.
 */
#include "library/definitions/CKeyDefine.h"

#include <algorithm>
#include <cstring>

namespace {

// Returns 0 when i lies outside the list, so a count larger than the codes or delays held encodes
// zeros for the missing items.
int at(const std::vector<int>& list, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                               : 0;
}

// Byte 0 is always zero, and layer, key and kind are cut to their low byte.
void writeHeader(std::uint8_t* b, const CKeyDefine& d) {
    b[0] = 0x00;
    b[kCodeByte] = kDefRecord;
    b[kRecordLayerByte] = static_cast<std::uint8_t>(d.layerNumber);
    b[kRecordKeyByte] = static_cast<std::uint8_t>(d.keyIndex);
    b[kRecordKindByte] = static_cast<std::uint8_t>(d.kind);
}

// Normal and continuous records are one report. Without a buffer they only tell their
// size; a buffer smaller than the record is refused rather than overrun.
bool sizeQuery(std::uint8_t* buffer, int reportSize, int* size, int* headerSize, int header) {
    // Returns true so that encode goes on writing. On a size query it returns false after filling
    // the sizes, so encode's false result then means "sizes only".
    if (buffer)
        return true;
    if (size)
        *size = reportSize;
    if (headerSize)
        *headerSize = header;
    return false;
}

bool prepareBuffer(std::uint8_t* buffer, int reportSize, const int* size) {
    // When size is given, it is read as the buffer's length and that many bytes are zeroed, so the
    // buffer must hold *size bytes. Otherwise reportSize is used.
    const int length = size ? *size : reportSize;
    if (length < kRecordChunkSize || reportSize < kRecordChunkSize)
        return false;
    std::memset(buffer, 0, static_cast<std::size_t>(length));
    return true;
}

} // namespace

bool CNormalKeyDefine::encode(std::uint8_t* buffer, int reportSize, int* size, int* headerSize) {
    if (!sizeQuery(buffer, reportSize, size, headerSize, kNormalHeaderSize))
        return false;
    if (!prepareBuffer(buffer, reportSize, size))
        return false;
    writeHeader(buffer, *this);
    // A negative count writes an empty record. If codes holds fewer entries than count, the rest
    // are zeros: count 3 with codes {4, 5} writes 3, 4, 5, 0 from byte 5.
    const int n = std::clamp(count, 0, kNormalMaxCodes);
    buffer[5] = static_cast<std::uint8_t>(n);
    for (int i = 0; i < n; ++i)
        buffer[6 + i] = static_cast<std::uint8_t>(at(codes, i));
    return true;
}

bool CNormalKeyDefine::decode(const std::uint8_t* buffer, int /*reportSize*/, int byteCount) {
    // A record too short to hold its count decodes as empty and still succeeds.
    if (!buffer || byteCount < 6) {
        count = 0;
        codes.clear();
        return true;
    }
    // A count beyond the record's room is cut to what the record can hold.
    count = std::min<int>({buffer[5], kNormalMaxCodes, byteCount - 6});
    codes.assign(buffer + 6, buffer + 6 + count);
    return true;
}

bool CContinousKeyDefine::encode(std::uint8_t* buffer, int reportSize, int* size, int* headerSize) {
    if (!sizeQuery(buffer, reportSize, size, headerSize, kContinuousHeaderSize))
        return false;
    if (!prepareBuffer(buffer, reportSize, size))
        return false;
    writeHeader(buffer, *this);
    // This check comes after the buffer is zeroed and the header written, so a refused empty
    // record still leaves those bytes in the buffer.
    if (count <= 0)
        return false;
    const int n = std::min(count, kContinuousMaxCodes);
    // An interval of 300 goes out as 0x01, 0x2C. Only its low 16 bits are kept.
    buffer[5] = static_cast<std::uint8_t>((interval >> 8) & 0xFF);
    buffer[6] = static_cast<std::uint8_t>(interval & 0xFF);
    buffer[7] = static_cast<std::uint8_t>(n);
    for (int i = 0; i < n; ++i)
        buffer[8 + i] = static_cast<std::uint8_t>(at(codes, i));
    return true;
}

bool CContinousKeyDefine::decode(const std::uint8_t* buffer, int /*reportSize*/, int byteCount) {
    if (!buffer || byteCount < 8) {
        interval = 0;
        count = 0;
        codes.clear();
        return true;
    }
    interval = buffer[5] * 256 + buffer[6];
    // With byteCount 10, at most 2 codes are read, whatever byte 7 claims.
    count = std::min<int>({buffer[7], kContinuousMaxCodes, byteCount - 8});
    codes.assign(buffer + 8, buffer + 8 + count);
    return true;
}

int CMacroKeyDefine::encodedCount() const {
    // Without per-item delays, each item is its code byte. With them, each item is four bytes:
    // code, mark, delay high byte, delay low byte.
    const int perItem = delayMode == 0 ? 1 : 4;
    return std::clamp(count, 0, kMacroMaxDataLength / perItem);
}

int CMacroKeyDefine::dataLength() const {
    return encodedCount() * (delayMode == 0 ? 1 : 4);
}

int CMacroKeyDefine::chunkCount() const {
    const int length = dataLength();
    // Ceiling division: a length of kMacroChunkData + 1 needs 2 chunks, and a length of 0 still
    // needs 1.
    return length == 0 ? 1 : (kMacroChunkData + length - 1) / kMacroChunkData;
}

bool CMacroKeyDefine::encode(std::uint8_t* buffer, int reportSize, int* size, int* /*headerSize*/) {
    const int chunks = chunkCount();
    // Unlike the one-report kinds, size is only an output here and is set even when a buffer is
    // given. headerSize is never written.
    if (size)
        *size = kRecordChunkSize * chunks;
    // The buffer must hold kRecordChunkSize bytes for each chunk, but only reportSize is checked,
    // and only against a single chunk.
    if (!buffer || reportSize < kRecordChunkSize)
        return false;

    const int n = encodedCount();
    const int length = dataLength();
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    for (int i = 0; i < n; ++i) {
        if (delayMode == 0) {
            data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(at(codes, i));
        } else {
            const int delay = at(delays, i);
            auto* item = data.data() + 4 * i;
            item[0] = static_cast<std::uint8_t>(at(codes, i));
            item[1] = kMacroItemMark;
            item[2] = static_cast<std::uint8_t>((delay >> 8) & 0xFF);
            item[3] = static_cast<std::uint8_t>(delay & 0xFF);
        }
    }

    int placed = 0;
    for (int c = 0; c < chunks; ++c) {
        std::uint8_t* chunk = buffer + kRecordChunkSize * c;
        // Every chunk repeats the full header, and bytes 9-10 carry the total data length, not
        // this chunk's share.
        writeHeader(chunk, *this);
        chunk[5] = static_cast<std::uint8_t>(cycles & 0xFF);
        chunk[6] = static_cast<std::uint8_t>(delayMode & 0xFF);
        chunk[7] = static_cast<std::uint8_t>((autoInterval >> 8) & 0xFF);
        chunk[8] = static_cast<std::uint8_t>(autoInterval & 0xFF);
        chunk[9] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
        chunk[10] = static_cast<std::uint8_t>(length & 0xFF);
        // The last chunk takes what is left. For an empty macro, take is 0 and the single chunk
        // carries only its header.
        const int take = std::min(kMacroChunkData, length - placed);
        if (take > 0)
            std::memcpy(chunk + kMacroHeaderSize, data.data() + placed,
                        static_cast<std::size_t>(take));
        placed += std::max(take, 0);
    }
    return true;
}

bool CMacroKeyDefine::decode(const std::uint8_t* buffer, int reportSize, int byteCount) {
    // Cleared first, so every early return leaves an empty macro, while cycles, delayMode and
    // autoInterval keep their old values.
    codes.clear();
    delays.clear();
    count = 0;
    if (!buffer || reportSize <= kMacroHeaderSize || byteCount < reportSize)
        return true;
    cycles = buffer[5];
    delayMode = buffer[6];
    autoInterval = buffer[7] * 256 + buffer[8];
    const int length = buffer[9] * 256 + buffer[10];

    // Only whole reports count, and a partial trailing one is dropped. The header comes from the
    // first chunk alone, and each chunk's bytes after its header are joined into data.
    const int chunks = byteCount / reportSize;
    const int perChunk = reportSize - kMacroHeaderSize;
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(chunks * perChunk));
    for (int c = 0; c < chunks; ++c) {
        const std::uint8_t* chunk = buffer + reportSize * c;
        data.insert(data.end(), chunk + kMacroHeaderSize, chunk + reportSize);
    }
    const int available = static_cast<int>(data.size());

    if (delayMode == 0) {
        // A length beyond the data that arrived is cut to what arrived.
        count = std::min(length, available);
        codes.assign(data.begin(), data.begin() + count);
        delays.assign(static_cast<std::size_t>(count), 0);
        return true;
    }
    // A length of 4n or 4n - 2 both give n items; an empty length gives no item.
    int items = length == 0 ? 0 : (length - 1) / 4 + 1;
    // An item needs only its code byte to have arrived, so with 9 bytes available, items are
    // capped at 3.
    items = std::min(items, (available + 3) / 4);
    count = items;
    codes.assign(static_cast<std::size_t>(items), 0);
    delays.assign(static_cast<std::size_t>(items), 0);
    for (int i = 0; i < items; ++i) {
        codes[static_cast<std::size_t>(i)] = data[static_cast<std::size_t>(4 * i)];
        // The last item's delay always stays 0, even when its bytes arrived. The mark byte at 4i+1
        // is not checked.
        if (i + 1 < items && 4 * i + 3 < available)
            delays[static_cast<std::size_t>(i)] = data[static_cast<std::size_t>(4 * i + 2)] * 256 +
                                                  data[static_cast<std::size_t>(4 * i + 3)];
    }
    return true;
}
