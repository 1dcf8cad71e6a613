// State files as they are read back: window placement, stores, UTF-8.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz_input.hpp"
#include "json_text.hpp"
#include "state_file.hpp"
#include "store.hpp"
#include "window_state.hpp"

namespace {

// The lambda runs once per process, on the first call; later inputs overwrite the same file.
const std::string& scratch() {
    static const std::string path = [] {
        // A writable array, because mkdtemp fills in the X's in place.
        char dir[] = "/tmp/orvik-fuzz-XXXXXX";
        return std::string(mkdtemp(dir)) + "/state.json";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = orvik::fuzz::text_of(data, size);
    (void)orvik::is_utf8(text);
    // Accepted states must survive a round trip, though only the number of records is compared.
    if (const auto states = orvik::parse_window_states(text)) {
        const auto again = orvik::parse_window_states(orvik::serialize_window_states(*states));
        FUZZ_CHECK(again && again->size() == states->size());
    }
    const orvik::Json j = orvik::parse_json_text(text);
    if (!j.is_discarded()) (void)orvik::json_text(j, 2);

    // A false result from write_state_file means success.
    FUZZ_CHECK(!orvik::write_state_file(scratch(), text));
    const auto read = orvik::read_state_file(scratch());
    FUZZ_CHECK(read.kind != orvik::StateFileRead::Kind::Missing);
    // The reader may call the input corrupt, but otherwise must return exactly the bytes written.
    FUZZ_CHECK(read.kind == orvik::StateFileRead::Kind::Corrupt || read.text == text);
    try {
        (void)orvik::Store::read_file(scratch());
    } catch (const std::runtime_error&) {
        // a corrupt store: refused, as it must be
    }
    return 0;
}
