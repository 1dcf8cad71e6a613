/*
 * Bounds what one page may leave pending: admit either counts the call or returns the refusal's
 * text, and answered gives the place back.
 */
#include "call_admission.hpp"

namespace orvik {

std::string too_many_calls_refusal(std::string_view command) {
    return "Command " + std::string(command) + " refused: " + std::to_string(kMaxCallsInFlight) +
           " earlier calls are still waiting for their answers";
}

std::string arguments_too_large_refusal(std::string_view command) {
    return "Command " + std::string(command) + " refused: its arguments are longer than " +
           std::to_string(kMaxArgumentChars) + " characters";
}

std::optional<std::string> CallsInFlight::admit(std::string_view command,
                                                std::size_t argument_chars) {
    // Neither refusal touches the count, so a refused call must not be followed by answered().
    if (argument_chars > kMaxArgumentChars) return arguments_too_large_refusal(command);
    if (count_ >= kMaxCallsInFlight) return too_many_calls_refusal(command);
    ++count_;
    return std::nullopt;
}

void CallsInFlight::answered() {
    // Stops at zero, since a negative count would let more than kMaxCallsInFlight calls through.
    if (count_ > 0) --count_;
}

}  // namespace orvik
