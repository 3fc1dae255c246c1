#pragma once

// The files a user names (profiles, firmware images, the simulated keyboard's state file)
// are read and replaced here, the same way for every one of them:
//   - reading never waits: a pipe without a writer, a terminal or a device would make an
//     ordinary open or read block forever, so the file is opened without waiting and
//     refused unless it is a regular file, and it is refused when it is larger than the
//     caller's limit;
//   - replacing writes a temporary file beside the target and renames it over the target
//     once it is on disk, so a failed or interrupted save never leaves half a file. The
//     temporary file is removed on every failure, and those that a killed run left behind
//     are removed by the next save into the same folder.

#include "library/interface/QorvantExport.h"
#include "library/platform/TextPair.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

enum class FileFault {
    None,
    CannotOpen,     // error: the system's error number (a folder gives EISDIR)
    NotRegularFile, // a pipe, a device, a socket
    TooLarge,       // larger than limit
    ReadError,      // error: the system's error number
    CannotWrite,    // error: the system's error number
};

struct FileResult {
    FileFault fault = FileFault::None;
    int error = 0;
    std::uintmax_t limit = 0; // the limit a TooLarge file exceeded, in bytes

    bool ok() const { return fault == FileFault::None; }
};

// Whether path could be read: it opens without waiting, is a regular file and has at most
// maxBytes. Nothing is read.
QORVANTHWI_API FileResult checkRegularFile(const std::filesystem::path& path,
                                           std::uintmax_t maxBytes);

// The whole file into bytes, under the rules of checkRegularFile (also when the file grows
// beyond maxBytes while it is read). bytes is cleared on failure.
QORVANTHWI_API FileResult readRegularFile(const std::filesystem::path& path,
                                          std::uintmax_t maxBytes, std::string& bytes);

// Replaces the file at path (at the end of a chain of symbolic links, which stay as they
// are) by bytes. An existing file keeps its owner, where the process may give it, and its
// permission bits; the new contents are never readable by others before they are in place.
// A pipe, device or socket at path is not replaced (NotRegularFile). On failure the file
// is as it was and no temporary file is left.
QORVANTHWI_API FileResult replaceFile(const std::filesystem::path& path, std::string_view bytes);

// The name of a temporary file that replaceFile makes for target, for process pid; and
// whether a directory entry is such a name, with the process that made it.
QORVANTHWI_API std::string temporaryFileName(const std::filesystem::path& target, long pid);
QORVANTHWI_API bool isTemporaryFileName(std::string_view name, long* pid = nullptr);

// Why, in both languages, without the file's name: the system's own words for an error
// number, "not a regular file", or "larger than N MiB" for the limit that was exceeded.
QORVANTHWI_API TextPair fileFaultReason(const FileResult& result);
