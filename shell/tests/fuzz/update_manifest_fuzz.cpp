// The update host's latest.json and the version order it is judged by.

#include "fuzz_input.hpp"
#include "update_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = orvik::fuzz::text_of(data, size);
    (void)orvik::update::read_manifest(text, "1.5.32", "linux-x86_64");
    const auto parts = orvik::fuzz::parts_of(text, 2);
    const auto ab = orvik::update::compare_versions(parts[0], parts[1]);
    const auto ba = orvik::update::compare_versions(parts[1], parts[0]);
    FUZZ_CHECK(ab.has_value() == ba.has_value() && (!ab || *ab == -*ba));
    return 0;
}
