#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One Intel HEX record line (without its line end): ':', the byte count, the address, the
// type and the data in upper-case hexadecimal, and the checksum that makes it add up to 0.
std::string intelHexRecord(int type, unsigned address, const std::vector<std::uint8_t>& data);

// A complete image: `dataRecords` records of 16 bytes at consecutive addresses, then the
// end-of-file record, every line ended with lineEnd.
std::string intelHexImage(int dataRecords, const char* lineEnd = "\r\n");
