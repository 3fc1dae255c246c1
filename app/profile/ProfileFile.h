#pragma once

// The profile reader and writer behind ConfigStore::saveProfile and
// ConfigStore::loadProfile, open for tests, benchmarks and the command-line tool.

#include "app/profile/ProfileReport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class ConfigStore;
class XmlDocument;

// How many levels of nested "List" elements the reader follows. The program's own files
// use three (a library, its entries, their events); deeper ones are ignored.
inline constexpr int kProfileMaxListDepth = 8;

// The whole profile document of store, exactly as saveProfile writes it (before encoding).
std::u16string profileText(const ConfigStore& store);

// Takes a parsed profile document into store. Returns false, changing nothing, when the
// document holds none of the profile's sections, is not complete (it ends inside an
// element, or its root is never closed: cut short), or has lists that would take more than
// listMemory bytes. Numbers outside their fields' ranges are taken as the nearest value
// inside. report, when given, says which of these happened.
bool applyProfileDocument(ConfigStore& store, XmlDocument& doc, ProfileLoad* report = nullptr,
                          std::size_t listMemory = SIZE_MAX);

// ConfigStore::loadProfile and saveProfile, saying what happened: why a file was refused
// (the store is then exactly as it was) and which numbers were clamped; why a save failed
// (the file is then as it was).
ProfileLoad loadProfileFile(ConfigStore& store, const std::filesystem::path& path);
FileResult saveProfileFile(const ConfigStore& store, const std::filesystem::path& path);

// Integer of an attribute value: optional leading white space and sign, then decimal digits
// up to the first other character; 0 without digits. Values beyond int saturate.
int profileInteger(std::u16string_view text);
