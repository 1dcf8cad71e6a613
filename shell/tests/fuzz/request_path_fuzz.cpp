// The page scheme's request paths, and the user's Chromium flags merged with ours.

#include "embedded_assets.hpp"
#include "engine_switches.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = orvik::fuzz::text_of(data, size);
    const auto path = orvik::resolve_request_path(
        text, [](std::string_view p) { return p == "/index.html" || p == "/calls.html"; });
    FUZZ_CHECK(path && path->front() == '/');
    (void)orvik::content_type_for(text);
    (void)orvik::merge_chromium_flags(orvik::engine_switches(), text);
    return 0;
}
