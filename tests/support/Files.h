#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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
