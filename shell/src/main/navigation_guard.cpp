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
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host(QUrl::FullyEncoded) == QLatin1String(kOwnHttpHost))
            return NavigationVerdict::Allow;
        return NavigationVerdict::OpenInBrowser;
    }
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
