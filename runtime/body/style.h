#pragma once

#include <string>
#include <string_view>

namespace vardello::bodyfilter {

// The declarations of a `style` attribute that only format: none that loads something, or takes an element
// out of its place. A negative margin becomes 0. Given and returned without HTML encoding.
std::string filterStyle(std::string_view declarations);

}  // namespace vardello::bodyfilter
