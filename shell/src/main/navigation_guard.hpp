// What the main window's web view may show.
#pragma once

#include <QUrl>

namespace orvik {

enum class NavigationVerdict { Allow, Refuse, OpenInBrowser };

NavigationVerdict navigation_verdict(const QUrl& url);

// The policy the window is created with: true to let the navigation happen.
// Outside web addresses go to the default browser once the app handle is set.
bool navigation_guard(const QUrl& url);

}  // namespace orvik
