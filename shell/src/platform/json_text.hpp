// JSON text in and out of the shell, safe for whatever arrives from outside.
#pragma once

#include <string>
#include <string_view>

#include "command.hpp"

namespace orvik {

// Deeper documents are refused: every consumer walks values recursively.
inline constexpr int kMaxJsonDepth = 256;

// The parsed document, or a discarded value for text that is not JSON or nests
// deeper than kMaxJsonDepth.
Json parse_json_text(std::string_view text);

// Serialises without ever throwing: ill-formed UTF-8 in a string becomes U+FFFD.
std::string json_text(const Json& value, int indent = -1);

}  // namespace orvik
