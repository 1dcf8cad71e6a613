// The system's default application for a URL scheme.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvik {

class DefaultHandler {
  public:
    virtual ~DefaultHandler() = default;
    // The handler's identifier as the system names it, or nothing when none is set.
    virtual std::optional<std::string> query(std::string_view scheme) = 0;
    // 0 on success, else the system's non-zero status.
    virtual std::int32_t set(std::string_view scheme, std::string_view handler_id) = 0;
    // This program's identifier in the same terms.
    virtual std::string own_id() const = 0;
    // Whether a handler identifier names this program, by the system's own rule for comparing them.
    virtual bool is_own(std::string_view handler_id) const = 0;
    // What a failed `set` of a scheme with that status says to the user.
    virtual std::string failure_text(std::string_view scheme, std::int32_t status) const = 0;
};

// Launch Services' own failure text (macOS).
inline std::string launch_services_failure_text(std::string_view scheme, std::int32_t status) {
    return "LSSetDefaultHandlerForURLScheme(" + std::string(scheme) +
           ") failed: " + std::to_string(status);
}

// The same failure where the system is named generically, with what it said.
inline std::string generic_failure_text(std::string_view scheme, std::string_view detail) {
    return "the system's default handler for " + std::string(scheme) +
           " links could not be set: " + std::string(detail);
}

// GIO's default applications (XDG mimeapps rules) on Linux, Launch Services on macOS.
// `program`: the running program's file, which a desktop entry written for it starts.
std::unique_ptr<DefaultHandler> make_platform_default_handler(const std::string& identifier,
                                                              const std::string& program = {});

}  // namespace orvik
