/*
 * Makes a uniquely named folder under the system temporary folder with mkdtemp, and deletes it
 * with all its contents when destroyed.
 */
#include "TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

TempDir::TempDir(const char* prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp fills in the XXXXXX of pattern in place, so path_ takes the created name.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Restoring owner permissions first lets remove_all enter and empty the folder; errors go to
    // ec, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}
