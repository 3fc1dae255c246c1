#pragma once

// Whether a file chosen as firmware may go to the keyboard, and if not, why. The download
// itself (FirmwareDownload) sends whatever text it is given; this check stands before it,
// for every caller that offers the user a file.

#include "library/interface/QorvantExport.h"
#include "library/platform/TextPair.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Far beyond the keyboard's flash: a bigger file is a mistake, not a firmware image.
inline constexpr std::uintmax_t kMaxFirmwareFileBytes = 16u << 20;

enum class FirmwareFault {
    None,
    // The file cannot be used as a file (what a caller reports as "cannot open"):
    CannotOpen,     // detail: the system's error number (a folder gives EISDIR)
    NotRegularFile, // a device, a pipe, a socket
    TooLarge,       // more than kMaxFirmwareFileBytes
    ReadError,      // detail: the system's error number
    // The file is meant for another model: its name does not begin with the prefix.
    WrongModel,
    // The text is no complete Intel HEX image (line: where):
    NoRecords,
    NoEndRecord,
    NotARecord,        // a line that does not begin with ':'
    NotHexDigit,       // a character that is no hexadecimal digit
    OddDigitCount,     // an odd number of digits
    RecordTooShort,    // fewer than the 5 bytes of count, address, type and checksum
    RecordTooLong,     // detail: its byte count, more than the keyboard's 62
    ByteCountMismatch, // the count byte does not match the data
    ChecksumMismatch,
    UnknownRecordType, // detail: the type
    EndRecordWithData,
};

struct FirmwareCheck {
    FirmwareFault fault = FirmwareFault::None;
    std::size_t line = 0; // 1-based line of a fault in the text; 0: the whole file
    long long detail = 0; // see FirmwareFault
    std::string prefix;   // the file-name prefix that was required
    // When accepted: the records in file order, each followed by CR LF, up to and
    // including the end-of-file record. Blank lines, blanks at the end of a line, the
    // file's own line ends (CR LF, CR or LF) and whatever follows the end record are gone,
    // so the download sees exactly one line per record.
    std::string text;
    std::size_t records = 0;

    bool ok() const { return fault == FirmwareFault::None; }
    // The file itself could not be read (CannotOpen .. ReadError).
    bool fileUnreadable() const {
        return fault >= FirmwareFault::CannotOpen && fault <= FirmwareFault::ReadError;
    }
    // The text is no complete Intel HEX image (NoRecords .. EndRecordWithData).
    bool notIntelHex() const {
        return fault >= FirmwareFault::NoRecords && fault <= FirmwareFault::EndRecordWithData;
    }
};

// Checks a firmware file, in this order, and reports the first fault:
//   1. the file, read as readRegularFile (library/platform/Files.h) reads every file the
//      user names: it opens, is a regular file (devices and pipes are refused without
//      waiting on them), is at most kMaxFirmwareFileBytes and reads completely;
//   2. its name (without the folder) begins with `prefix`, case-sensitive, at the first
//      character (the model's prefix; see the program's model table);
//   3. its text is a complete Intel HEX image (checkIntelHex).
QORVANTHWI_API FirmwareCheck checkFirmwareFile(const std::filesystem::path& file,
                                               std::string_view prefix);

// Step 3 alone: every line a record (':' then pairs of hexadecimal digits) whose byte count
// matches its data, whose checksum adds up to 0, of a known record type, short enough for
// the keyboard; an end-of-file record without data. Blanks at the end of a line are
// allowed, and what follows the end-of-file record is ignored.
QORVANTHWI_API FirmwareCheck checkIntelHex(std::string_view text);

// Why the file was refused, in both languages and without the caller's framing: for the
// file faults the reason alone ("not a regular file"), for a wrong name the rule it broke,
// for the text the line and what is wrong with it ("line 3: checksum mismatch").
QORVANTHWI_API TextPair firmwareFaultReason(const FirmwareCheck& check);
