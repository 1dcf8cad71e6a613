#include "navigation_guard.hpp"

#include "platform/asset_scheme.hpp"
#include "platform/opener.hpp"
#include "shell_handlers.hpp"

namespace orvik {

NavigationVerdict navigation_verdict(const QUrl& url) {
    const QString scheme = url.scheme();  // already lower case after parsing
    if (scheme == QLatin1String("ipc") || scheme == QLatin1String("about") ||
        scheme == QLatin1String("blank") || scheme == QLatin1String(kAppScheme))
        return NavigationVerdict::Allow;
    // The shell serves nothing over http(s), so no web address is its own: any
    // *.localhost one would be some other local program's server.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return NavigationVerdict::OpenInBrowser;
    return NavigationVerdict::Refuse;
}

bool navigation_guard(const QUrl& url) {
    switch (navigation_verdict(url)) {
        case NavigationVerdict::Allow:
            return true;
        case NavigationVerdict::OpenInBrowser:
            if (global_app_handle()) open_with_default_handler(url.toString(QUrl::FullyEncoded));
            return false;
        case NavigationVerdict::Refuse:
            return false;
    }
    return false;
}

}  // namespace orvik
