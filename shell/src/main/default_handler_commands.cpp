#include "default_handler_commands.hpp"

#include <array>

namespace orvik {
namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool is_default_tel_handler(DefaultHandler& handler) {
    const auto current = handler.query("tel");
    return current && equal_ignoring_ascii_case(*current, handler.own_id());
}

Json dial_handler_status_answer(DefaultHandler& handler) {
    Json answer = Json::object();
    answer["platform"] = kPlatformName;
    answer["isDefault"] = is_default_tel_handler(handler);
    return answer;
}

std::variant<bool, std::string> make_default_dial_handler_answer(DefaultHandler& handler) {
    for (const char* scheme : {"tel", "sip", "sips"}) {
        const std::int32_t status = handler.set(scheme, handler.own_id());
        if (status != 0)
            return "LSSetDefaultHandlerForURLScheme(" + std::string(scheme) +
                   ") failed: " + std::to_string(status);
    }
    return is_default_tel_handler(handler);
}

}  // namespace orvik
