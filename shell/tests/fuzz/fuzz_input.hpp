// Shared by the fuzz targets: the input as text, and split into parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// An invariant of the code under test; a broken one is a finding (assert() is off in
// optimised builds).
#define FUZZ_CHECK(condition)               \
    do {                                    \
        if (!(condition)) __builtin_trap(); \
    } while (false)

namespace orvik::fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every NUL byte: several values from one input.
inline std::vector<std::string_view> parts_of(std::string_view text, std::size_t at_most) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < at_most) {
        const auto nul = text.find('\0');
        if (nul == std::string_view::npos) break;
        parts.push_back(text.substr(0, nul));
        text.remove_prefix(nul + 1);
    }
    parts.push_back(text);
    parts.resize(at_most);
    return parts;
}

}  // namespace orvik::fuzz
