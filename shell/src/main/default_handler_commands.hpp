// Bodies of the default phone-link handler commands.
#pragma once

#include <string>
#include <variant>

#include "platform/command.hpp"
#include "platform/default_handler.hpp"

namespace orvik {

#if defined(__APPLE__)
inline constexpr char kPlatformName[] = "macos";
#else
inline constexpr char kPlatformName[] = "linux";
#endif

bool is_default_tel_handler(DefaultHandler& handler);
// {"platform":…,"isDefault":…}, in that order.
Json dial_handler_status_answer(DefaultHandler& handler);
// Whether the program is now the default tel handler, or the failure text.
std::variant<bool, std::string> make_default_dial_handler_answer(DefaultHandler& handler);

}  // namespace orvik
