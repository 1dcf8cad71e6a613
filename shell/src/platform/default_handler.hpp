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
};

// GIO's default applications (XDG mimeapps rules) on Linux, Launch Services on macOS.
std::unique_ptr<DefaultHandler> make_platform_default_handler(const std::string& identifier);

}  // namespace orvik
