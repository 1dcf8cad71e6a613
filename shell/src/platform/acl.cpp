/*
 * Decides whether a command sent by a web view may run. check_call first requires the main window
 * and the app's own origin; the app's own commands then pass, while plugin commands must also be
 * in a fixed list. That list is built and sorted on first use and then only read. An empty result
 * means allowed, and text is the refusal to report.
 */
#include "acl.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace orvik::acl {
namespace {

// Holds views of string literals and serves only while the list is built; the finished list owns
// its strings.
struct Group {
    std::string_view plugin;
    std::initializer_list<std::string_view> commands;
};

// Built once: every "plugin:<p>|<c>" the main window may call, sorted.
const std::vector<std::string>& allowed() {
    // Initialisation of a function-local static runs once even if threads arrive together, and the
    // returned reference stays valid until the program exits.
    static const std::vector<std::string> list = [] {
        // A plugin command missing here is refused, so a newly used one needs an entry: process
        // has only restart, which leaves "plugin:process|exit" refused. The order of entries does
        // not matter, since the result is sorted.
        const std::initializer_list<Group> groups = {
            {"app",
             {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
              "supports_multiple_windows", "version", "framework_version"}},
            {"event", {"emit", "emit_to", "listen", "unlisten"}},
            {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
            {"menu",
             {"append",
              "create_default",
              "get",
              "insert",
              "is_checked",
              "is_enabled",
              "items",
              "new",
              "popup",
              "prepend",
              "remove",
              "remove_at",
              "set_accelerator",
              "set_as_app_menu",
              "set_as_help_menu_for_nsapp",
              "set_as_window_menu",
              "set_as_windows_menu_for_nsapp",
              "set_checked",
              "set_enabled",
              "set_icon",
              "set_text",
              "text"}},
            {"notification",
             {"batch", "cancel", "check_permissions", "create_channel", "delete_channel",
              "get_active", "get_pending", "is_permission_granted", "list_channels", "notify",
              "permission_state", "register_action_types", "register_listener", "remove_active",
              "request_permission", "show"}},
            {"opener", {"open_url"}},
            {"path",
             {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
              "resolve_directory"}},
            {"process", {"restart"}},
            {"resources", {"close"}},
            {"store",
             {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load",
              "reload", "reset", "save", "set", "values"}},
            {"tray",
             {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
              "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
              "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
            {"updater", {"check", "download", "download_and_install", "install"}},
            {"webview",
             {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
            {"window",
             {"activity_name",
              "available_monitors",
              "close",
              "current_monitor",
              "cursor_position",
              "get_all_windows",
              "inner_position",
              "inner_size",
              "internal_toggle_maximize",
              "is_always_on_top",
              "is_closable",
              "is_decorated",
              "is_enabled",
              "is_focused",
              "is_fullscreen",
              "is_maximizable",
              "is_maximized",
              "is_minimizable",
              "is_minimized",
              "is_resizable",
              "is_visible",
              "minimize",
              "monitor_from_point",
              "outer_position",
              "outer_size",
              "primary_monitor",
              "scale_factor",
              "scene_identifier",
              "set_focus",
              "show",
              "start_dragging",
              "theme",
              "title",
              "unminimize"}},
        };
        std::vector<std::string> out;
        // Joins each pair into the full name that calls use: opener with open_url becomes
        // "plugin:opener|open_url".
        for (const auto& g : groups)
            for (auto c : g.commands)
                out.push_back("plugin:" + std::string(g.plugin) + "|" + std::string(c));
        // main_window_allows uses a binary search, which would miss entries in an unsorted list.
        std::sort(out.begin(), out.end());
        return out;
    }();
    return list;
}

}  // namespace

// The whole name must match, including case; there are no wildcards, so "plugin:store" alone is
// not allowed.
bool main_window_allows(std::string_view plugin_command) {
    const auto& list = allowed();
    return std::binary_search(list.begin(), list.end(), plugin_command);
}

// Counts list entries, so a command entered twice would count twice.
std::size_t allowed_command_count() { return allowed().size(); }

std::optional<std::string> check_call(std::string_view command, std::string_view window,
                                      std::string_view origin) {
    // Both must match: another window showing the app's page is refused, and so is the main window
    // showing another origin.
    const bool trusted_page = window == kMainWindow && origin == kAppOrigin;
    // The prefix is seven characters long; a shorter command yields just itself here, compares
    // unequal and counts as the app's own.
    const bool plugin = command.substr(0, 7) == "plugin:";
    // "secret_get" has no prefix and passes without a lookup. An unknown name without the prefix
    // passes as well, and command_dispatcher then returns false for it.
    if (trusted_page && (!plugin || main_window_allows(command))) return std::nullopt;
    // The text is the same for a wrong window, a wrong origin or an unlisted command, so it does
    // not tell which check failed.
    return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace orvik::acl
