#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "default_handler.hpp"

namespace orvik {
namespace {

// No desktop entry of that id in the XDG data directories.
constexpr std::int32_t kNoDesktopEntry = -1;

class GioDefaultHandler : public DefaultHandler {
  public:
    explicit GioDefaultHandler(const std::string& identifier) : id_(identifier + ".desktop") {}

    std::optional<std::string> query(std::string_view scheme) override {
        const std::string s(scheme);
        GAppInfo* info = g_app_info_get_default_for_uri_scheme(s.c_str());
        if (!info) return std::nullopt;
        const char* id = g_app_info_get_id(info);
        std::optional<std::string> out = id ? std::optional<std::string>(id) : std::nullopt;
        g_object_unref(info);
        return out;
    }

    std::int32_t set(std::string_view scheme, std::string_view handler_id) override {
        const std::string id(handler_id);
        GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
        if (!info) return kNoDesktopEntry;
        const std::string type = "x-scheme-handler/" + std::string(scheme);
        GError* error = nullptr;
        const gboolean ok =
            g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), &error);
        g_object_unref(info);
        if (ok) return 0;
        // GIO's codes start at 0 (G_IO_ERROR_FAILED); keep every failure non-zero.
        const std::int32_t status = error ? -1 - error->code : -1;
        if (error) g_error_free(error);
        return status;
    }

    std::string own_id() const override { return id_; }

    // Desktop ids are file names: exact bytes, no case folding, no prefix.
    bool is_own(std::string_view handler_id) const override { return handler_id == id_; }

  private:
    std::string id_;
};

}  // namespace

std::unique_ptr<DefaultHandler> make_platform_default_handler(const std::string& identifier) {
    return std::make_unique<GioDefaultHandler>(identifier);
}

}  // namespace orvik
