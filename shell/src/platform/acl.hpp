// The main window's permission set and the bridge's call check.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvik::acl {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kAppOrigin = "orvik://localhost";

bool main_window_allows(std::string_view plugin_command);
std::size_t allowed_command_count();

// Nothing when the call may proceed; otherwise the rejection text. Plug-in
// commands must be in the set; the program's own commands are not governed by
// the set but, like every call, must come from the app origin in window main.
std::optional<std::string> check_call(std::string_view command, std::string_view window,
                                      std::string_view origin);

}  // namespace orvik::acl
