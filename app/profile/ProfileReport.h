#pragma once

// What loading a profile found, and how the program and qorvantctl say it: why a file was
// refused (the store is then exactly as it was), and which numbers lay outside their
// fields' ranges and were taken as the nearest value inside.

#include "library/platform/Files.h"
#include "library/platform/TextPair.h"

#include <cstddef>
#include <string>
#include <vector>

enum class ProfileFault {
    None,
    CannotRead,   // the file itself: see file
    NotAProfile,  // none of the profile's sections
    Incomplete,   // the file ends inside an element, or its root is never closed: see openElement
    TooManyItems, // its lists would take far more memory than a file of its size explains
};

// One number of the file that lay outside its field's range.
struct ProfileClamp {
    std::size_t line = 0;        // 1-based line of the element that carries it
    const char16_t* field = u""; // the attribute, e.g. u"Red"
    int value = 0;               // as the file gives it (beyond int: the nearest int)
    int taken = 0;               // what was loaded instead
    int low = 0;                 // the field's range
    int high = 0;
};

struct ProfileLoad {
    ProfileFault fault = ProfileFault::None;
    FileResult file;            // CannotRead: why
    std::u16string openElement; // Incomplete: the outermost element left open
    bool rootLeftOpen = false;  // Incomplete: it is the root, never closed
    std::vector<ProfileClamp> clamps;

    bool ok() const { return fault == ProfileFault::None; }
};

// Why the profile was not loaded, without the file's name.
TextPair profileLoadReason(const ProfileLoad& load);
// One line for a clamped number, without the file's name: where, what the file says, the
// range and the value taken.
TextPair profileClampWarning(const ProfileClamp& clamp);
// The one message the program shows after loading a profile with clamped numbers: how many,
// the first few of them, and what became of them. Empty without clamps.
TextPair profileClampSummary(const ProfileLoad& load);
