/*
 * Builds Intel HEX text for tests. intelHexRecord lays out the count, the 16-bit big-endian
 * address, the type and the data, adds a checksum and writes the bytes as upper-case hex.
 * intelHexImage chains 16-byte data records and closes with an end record.
 */
#include "IntelHexBuilders.h"

std::string intelHexRecord(int type, unsigned address, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes = {
        static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(type)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    // Two's complement of the low byte of the sum: the end record has the bytes 00 00 00 01, sum
    // 1, checksum 0xFF, giving ":00000001FF"; a sum ending in 0x00 gives 0x100, which the cast
    // turns into 0.
    bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    static const char digits[] = "0123456789ABCDEF";
    std::string line = ":";
    for (std::uint8_t b : bytes) {
        line += digits[b >> 4];
        line += digits[b & 15];
    }
    return line;
}

std::string intelHexImage(int dataRecords, const char* lineEnd) {
    std::string text;
    for (int r = 0; r < dataRecords; ++r) {
        std::vector<std::uint8_t> data(16);
        for (int i = 0; i < 16; ++i)
            data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r * 31 + i);
        text += intelHexRecord(0, static_cast<unsigned>(16 * r), data) + lineEnd;
    }
    return text + intelHexRecord(1, 0, {}) + lineEnd;
}
