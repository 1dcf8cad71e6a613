#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <chrono>
#include <thread>

#include "default_handler.hpp"
#include "installed_beside.hpp"
#include "state_file.hpp"

namespace orvik {
namespace {

// No desktop entry of that id in the XDG data directories, and none could be written.
constexpr std::int32_t kNoDesktopEntry = -1;
// GIO sees a new desktop entry once its directory watch has fired.
constexpr auto kEntryNoticeLimit = std::chrono::seconds(5);

// One argument of an Exec line: quoted, with the characters the desktop entry
// format reserves escaped, and every backslash doubled again for the key file.
std::string exec_argument(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '\\')
            quoted += "\\\\\\\\";  // escaped for the Exec line, then for the key file
        else if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    return quoted + "\"";
}

// Links go through the program's link handler when one is installed beside it (the build tree) or
// in the libexec folder next to its own: it hands a link to the running program without loading it.
std::string entry_program(const std::string& program) {
    const auto handler = installed_beside(program, "orvik-phone-link", "libexec");
    return handler ? handler->string() : program;
}

// The entry an installation would carry, starting the running program.
std::string desktop_entry_for(const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvik Phone\n"
           "Comment=Business softphone and shared SMS inbox\n"
           "Exec=" +
           exec_argument(program) +
           " %u\n"
           "Icon=com.korvanet.orvik\n"
           "Terminal=false\n"
           "Categories=Network;Telephony;\n"
           "MimeType=x-scheme-handler/tel;x-scheme-handler/sip;x-scheme-handler/sips;\n";
}

class GioDefaultHandler : public DefaultHandler {
  public:
    GioDefaultHandler(const std::string& identifier, std::string program)
        : id_(identifier + ".desktop"), program_(std::move(program)) {}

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
        if (!info && id == id_) info = install_own_entry();
        if (!info) {
            if (detail_.empty()) detail_ = "no desktop entry " + id + " is installed";
            return kNoDesktopEntry;
        }
        const std::string type = "x-scheme-handler/" + std::string(scheme);
        GError* error = nullptr;
        const gboolean ok =
            g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), &error);
        g_object_unref(info);
        if (ok) return 0;
        // GIO's codes start at 0 (G_IO_ERROR_FAILED); keep every failure non-zero.
        const std::int32_t status = error ? -1 - error->code : -1;
        detail_ = error && error->message ? error->message : "GIO refused the change";
        if (error) g_error_free(error);
        return status;
    }

    std::string own_id() const override { return id_; }

    // Desktop ids are file names: exact bytes, no case folding, no prefix.
    bool is_own(std::string_view handler_id) const override { return handler_id == id_; }

    std::string failure_text(std::string_view scheme, std::int32_t status) const override {
        return generic_failure_text(scheme,
                                    detail_.empty() ? "status " + std::to_string(status) : detail_);
    }

  private:
    // An uninstalled build (started from its build tree) has no entry the system could
    // name as the handler: the user's own is written for the running program.
    GDesktopAppInfo* install_own_entry() {
        if (program_.empty() || program_.find_first_of("\n\r") != std::string::npos) {
            detail_ = "the program's desktop entry is not installed";
            return nullptr;
        }
        const std::string dir = std::string(g_get_user_data_dir()) + "/applications";
        if (const auto why =
                write_state_file(dir + "/" + id_, desktop_entry_for(entry_program(program_)))) {
            detail_ = "cannot write the desktop entry " + dir + "/" + id_ + ": " + *why;
            return nullptr;
        }
        const auto until = std::chrono::steady_clock::now() + kEntryNoticeLimit;
        for (;;) {
            if (GDesktopAppInfo* info = g_desktop_app_info_new(id_.c_str())) return info;
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        detail_ = "the desktop entry " + dir + "/" + id_ + " was written but is not in use";
        return nullptr;
    }

    std::string id_;
    std::string program_;
    std::string detail_;  // what the system said about the last failure
};

}  // namespace

std::unique_ptr<DefaultHandler> make_platform_default_handler(const std::string& identifier,
                                                              const std::string& program) {
    return std::make_unique<GioDefaultHandler>(identifier, program);
}

}  // namespace orvik
