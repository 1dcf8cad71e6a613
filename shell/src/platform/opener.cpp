#include "opener.hpp"

#include <QDesktopServices>
#include <QUrl>

namespace orvik {
namespace {

bool openable(const QUrl& url) {
    static const QStringList kSchemes{"http", "https", "mailto", "tel"};
    return url.isValid() && kSchemes.contains(url.scheme().toLower());
}

}  // namespace

bool open_with_default_handler(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return openable(url) && QDesktopServices::openUrl(url);
}

bool OpenerPlugin::handle(App&, const std::string& command, const Invocation& call) {
    if (command != "open_url") return false;
    const auto url = string_arg(call, "url");
    if (!url) return true;
    // The window's grant has no URL scope, so no address is one a page may open: pages
    // leave the window for the default browser only through the navigation policy.
    call.responder.reject("Not allowed to open url " + *url);
    return true;
}

QStringList OpenerPlugin::page_scripts() const {
    return compiled_in_page_script(QStringLiteral(":/orvik/js/opener.js"));
}

}  // namespace orvik
