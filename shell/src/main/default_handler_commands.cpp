/*
 * Reads and changes which program the system starts for phone links, through the DefaultHandler
 * that the caller passes in.
 */
#include "default_handler_commands.hpp"

namespace orvik {
bool is_default_tel_handler(DefaultHandler& handler) {
    const auto current = handler.query("tel");
    // No registered handler counts as not being the default.
    return current && handler.is_own(*current);
}

Json dial_handler_status_answer(DefaultHandler& handler) {
    Json answer = Json::object();
    answer["platform"] = kPlatformName;
    answer["isDefault"] = is_default_tel_handler(handler);
    return answer;
}

std::variant<bool, std::string> make_default_dial_handler_answer(DefaultHandler& handler) {
    for (const char* scheme : {"tel", "sip", "sips"}) {
        // The first failure ends the loop without undoing earlier schemes: if sip fails, tel has
        // already been set.
        const std::int32_t status = handler.set(scheme, handler.own_id());
        if (status != 0) return handler.failure_text(scheme, status);
    }
    // The system is asked again, so the answer reflects its state and not merely that the set
    // calls succeeded.
    return is_default_tel_handler(handler);
}

}  // namespace orvik
