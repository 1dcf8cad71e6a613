// A small URL reader after the WHATWG URL standard: enough to tell a valid
// absolute URL from an invalid one and to give back its serialisation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvik::url {

// The serialised URL, or nothing when the text is not a valid absolute URL.
std::optional<std::string> parse_and_serialize(std::string_view input);

// The scheme of a serialised URL (text before the first colon).
std::string_view scheme_of(std::string_view serialized);

}  // namespace orvik::url
