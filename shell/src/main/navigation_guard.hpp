// What the main window's web view may show, and what goes to the default browser.
#pragma once

#include "platform/navigation_request.hpp"

namespace orvik {

enum class NavigationVerdict { Allow, Refuse, OpenInBrowser };

NavigationVerdict navigation_verdict(const NavigationRequest& request);

// The policy the window is created with: true to let the navigation happen. An outside web
// address that a user's gesture asked a window for goes to the default browser once the app
// handle is set; nothing else leaves the window.
bool navigation_guard(const NavigationRequest& request);

}  // namespace orvik
