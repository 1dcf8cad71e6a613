#include "navigation_guard.hpp"

#include "platform/asset_scheme.hpp"
#include "platform/opener.hpp"
#include "shell_handlers.hpp"

namespace orvik {
namespace {

bool is_own(const QString& scheme) {
    return scheme == QLatin1String("ipc") || scheme == QLatin1String("about") ||
           scheme == QLatin1String("blank") || scheme == QLatin1String(kAppScheme);
}

// The shell serves nothing over http(s), so no web address is its own: any *.localhost one would
// be some other local program's server.
bool is_web(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

NavigationVerdict navigation_verdict(const NavigationRequest& request) {
    const QString scheme = request.url.scheme();  // already lower case after parsing
    if (request.where != NavigationRequest::Where::NewWindow)
        return is_own(scheme) ? NavigationVerdict::Allow : NavigationVerdict::Refuse;
    // Never a second web view. Only a window that a user's gesture asked for leaves, and only
    // for a web address: a script on its own opens nothing. (A user's click on a link that
    // would leave the window itself asks for such a window: app_page.)
    return is_web(scheme) && request.user_initiated ? NavigationVerdict::OpenInBrowser
                                                    : NavigationVerdict::Refuse;
}

bool navigation_guard(const NavigationRequest& request) {
    switch (navigation_verdict(request)) {
        case NavigationVerdict::Allow:
            return true;
        case NavigationVerdict::OpenInBrowser:
            if (global_app_handle())
                open_with_default_handler(request.url.toString(QUrl::FullyEncoded));
            return false;
        case NavigationVerdict::Refuse:
            return false;
    }
    return false;
}

}  // namespace orvik
