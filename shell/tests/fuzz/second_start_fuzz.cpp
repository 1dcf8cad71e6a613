// The message a second start sends to the running instance.

#include "fuzz_input.hpp"
#include "single_instance.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto start = orvik::decode_second_start(message)) {
        const auto again = orvik::decode_second_start(orvik::encode_second_start(*start));
        FUZZ_CHECK(again && again->args == start->args && again->cwd == start->cwd);
    }
    return 0;
}
