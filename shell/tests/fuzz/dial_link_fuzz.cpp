// Dial links from launch arguments, second starts and deep-link deliveries.

#include "dial_link.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = orvik::fuzz::text_of(data, size);
    if (const auto link = orvik::normalize_dial_link(text)) {
        FUZZ_CHECK(!link->empty() && link->size() <= 256);
        FUZZ_CHECK(orvik::normalize_dial_link(*link) == link);  // normalising twice changes nothing
    }
    if (const auto urls = orvik::parse_deep_link_payload(text))
        for (const auto& url : *urls) (void)orvik::normalize_dial_link(url);
    return 0;
}
