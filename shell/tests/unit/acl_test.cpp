/*
 * Tests the check that decides whether a page's call may run. One test fixes the size of the main
 * window's granted set; the other sends a table of calls through check_call, varying command,
 * window and origin. The answer is an optional text: nothing lets the call through, a text is the
 * refusal to compare word for word.
 */
#include <gtest/gtest.h>

#include "acl.hpp"

namespace orvik {
namespace {

// The count is exact, so granting or withdrawing a command fails here until the number is changed
// too.
TEST(Acl, MainWindowSetHasExactlyTheGrantedCommands) {
    EXPECT_EQ(acl::allowed_command_count(), 134u);
}

TEST(Acl, CallsAreCheckedByCommandWindowAndOrigin) {
    const std::string app = "orvik://localhost";
    // An empty refusal means the call is allowed.
    struct Case {
        std::string command, window, origin;
        std::optional<std::string> refusal;
    };
    // One wording serves a wrong command, window or origin alike, so the text does not tell which
    // of them failed.
    const auto denied = [](const std::string& c) { return "Command " + c + " not allowed by ACL"; };
    const std::vector<Case> cases = {
        {"plugin:window|show", "main", app, std::nullopt},
        {"plugin:window|unminimize", "main", app, std::nullopt},
        {"plugin:window|set_focus", "main", app, std::nullopt},
        {"plugin:window|start_dragging", "main", app, std::nullopt},
        {"plugin:store|load", "main", app, std::nullopt},
        {"plugin:updater|check", "main", app, std::nullopt},
        {"plugin:process|restart", "main", app, std::nullopt},
        {"plugin:notification|notify", "main", app, std::nullopt},
        {"plugin:app|version", "main", app, std::nullopt},
        {"plugin:event|listen", "main", app, std::nullopt},
        {"plugin:window|set_size", "main", app, denied("plugin:window|set_size")},
        {"plugin:window|set_title", "main", app, denied("plugin:window|set_title")},
        {"plugin:deep-link|get_current", "main", app, denied("plugin:deep-link|get_current")},
        {"plugin:window-state|save_window_state", "main", app,
         denied("plugin:window-state|save_window_state")},
        {"plugin:shell|execute", "main", app, denied("plugin:shell|execute")},
        {"plugin:window|show", "other", app, denied("plugin:window|show")},
        {"plugin:window|show", "main", "https://evil.test", denied("plugin:window|show")},
        {"plugin:window|show", "main", "http://orvik.localhost", denied("plugin:window|show")},
        // The program's own commands are not in the set but need the app's page too.
        {"secret_get", "main", app, std::nullopt},
        {"Secret_get", "main", app, std::nullopt},  // passes; the dispatcher then finds nothing
        {"secret_get", "main", "https://evil.test", denied("secret_get")},
        {"secret_get", "other", app, denied("secret_get")},
        {"take_pending_dial_link", "main", "null", denied("take_pending_dial_link")},
    };
    // A mismatch does not end the loop; the three printed inputs identify the row.
    for (const auto& c : cases)
        EXPECT_EQ(acl::check_call(c.command, c.window, c.origin), c.refusal)
            << c.command << " " << c.window << " " << c.origin;
}

}  // namespace
}  // namespace orvik
