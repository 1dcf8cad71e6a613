/*
 * Asks Launch Services which application opens a URL scheme, and changes that choice. The factory
 * at the end returns the class behind the DefaultHandler interface. Each query or set call wraps
 * its strings in CFString objects that live until the call returns. The only state is the
 * program's own identifier, against which is_own checks an identifier it is given.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>

#include "default_handler.hpp"

namespace orvik {
namespace {

struct CFString {
    // The view's length is passed along, so no terminating zero is needed. Bytes that aren't valid
    // UTF-8 give a null ref, and CFRelease crashes on null, hence the check in the destructor.
    explicit CFString(std::string_view s)
        : ref(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()),
                                      static_cast<CFIndex>(s.size()), kCFStringEncodingUTF8,
                                      false)) {}
    ~CFString() {
        if (ref) CFRelease(ref);
    }
    // A copy would release the same reference a second time.
    CFString(const CFString&) = delete;
    CFString& operator=(const CFString&) = delete;
    CFStringRef ref;
};

class LaunchServicesHandler : public DefaultHandler {
  public:
    explicit LaunchServicesHandler(std::string identifier) : id_(std::move(identifier)) {}

    std::optional<std::string> query(std::string_view scheme) override {
        CFString s(scheme);
        // The caller owns the result of a Copy function, so it is released below before either
        // return.
        CFStringRef handler = LSCopyDefaultHandlerForURLScheme(s.ref);
        if (!handler) return std::nullopt;
        // An identifier that doesn't fit with its terminator fails the conversion and is reported
        // like a missing handler.
        char buf[1024];
        const bool ok = CFStringGetCString(handler, buf, sizeof buf, kCFStringEncodingUTF8);
        CFRelease(handler);
        return ok ? std::optional<std::string>(buf) : std::nullopt;
    }

    std::int32_t set(std::string_view scheme, std::string_view handler_id) override {
        CFString s(scheme), id(handler_id);
        return static_cast<std::int32_t>(LSSetDefaultHandlerForURLScheme(s.ref, id.ref));
    }

    std::string own_id() const override { return id_; }

    // Bundle identifiers compare without regard to ASCII case.
    bool is_own(std::string_view handler_id) const override {
        // Equal lengths let one index walk both strings.
        if (handler_id.size() != id_.size()) return false;
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        for (std::size_t i = 0; i < id_.size(); ++i)
            if (lower(handler_id[i]) != lower(id_[i])) return false;
        return true;
    }

    std::string failure_text(std::string_view scheme, std::int32_t status) const override {
        return launch_services_failure_text(scheme, status);
    }

  private:
    std::string id_;
};

}  // namespace

std::unique_ptr<DefaultHandler> make_platform_default_handler(const std::string& identifier,
                                                              const std::string&) {
    return std::make_unique<LaunchServicesHandler>(identifier);
}

}  // namespace orvik
