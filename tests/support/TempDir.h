#pragma once

#include <filesystem>
#include <string>

// A private folder for one test, removed with everything in it afterwards (also when a
// test took its write permission away).
class TempDir {
public:
    explicit TempDir(const char* prefix = "qorvant-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A name inside the folder.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
