// The URL reader behind deep-link deliveries and the updater's https test.

#include "fuzz_input.hpp"
#include "update_manifest.hpp"
#include "url_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = orvik::fuzz::text_of(data, size);
    if (const auto serialized = orvik::url::parse_and_serialize(text)) {
        (void)orvik::url::scheme_of(*serialized);
        // A serialisation reads back as itself.
        FUZZ_CHECK(orvik::url::parse_and_serialize(*serialized) == serialized);
    }
    (void)orvik::update::is_https_url(text);
    return 0;
}
