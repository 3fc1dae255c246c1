#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// Replaces the file with these bytes.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// The permission bits of a file (symbolic links followed).
unsigned fileMode(const std::filesystem::path& file);

// A full disk, as far as this process can tell: while it lives, no file of the process
// grows beyond `bytes`, and a write past that fails (EFBIG) instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long oldSoft;
    void (*oldHandler)(int);
};

// The names in a folder, sorted (to see what a save left behind).
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

// The id of a process that has ended (a child that exited at once and was reaped): what
// a run killed in the middle of its work leaves in the names of its files.
long endedProcessId();

// A test that would block forever (on a pipe, a silent keyboard) ends the test program
// after `seconds` instead of hanging the suite: the alarm signal is not caught.
class Deadline {
public:
    explicit Deadline(unsigned seconds);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};
