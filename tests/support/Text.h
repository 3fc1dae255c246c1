#pragma once

#include <string>
#include <string_view>

// UTF-16 text for failure messages: ASCII as it is, anything else as '#'.
std::string narrow(std::u16string_view text);
