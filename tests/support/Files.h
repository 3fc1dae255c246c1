#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// Replaces the file with these bytes.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
