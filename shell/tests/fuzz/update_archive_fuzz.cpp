// Update archives: gzip around tar, read as it unpacks.
#include "fuzz_input.hpp"
#include "update_install.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A small limit keeps every run short; the reader's limits are what is exercised.
    (void)orvik::update::program_from_archive(orvik::fuzz::text_of(data, size), 1024 * 1024);
    return 0;
}
