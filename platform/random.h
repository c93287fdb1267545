#pragma once

#include <string>
#include <string_view>

namespace vardello {

// `length` characters, each drawn evenly from `alphabet` (at most 256) by the system's random source.
std::string randomText(std::size_t length, std::string_view alphabet = "0123456789abcdef");

}  // namespace vardello
