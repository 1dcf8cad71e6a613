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
    const QUrl parsed(QString::fromStdString(*url), QUrl::StrictMode);
    if (!openable(parsed)) {
        call.responder.reject("Not allowed to open url " + *url);
        return true;
    }
    if (!QDesktopServices::openUrl(parsed))
        call.responder.reject("Failed to open url " + *url);
    else
        call.responder.resolve(nullptr);
    return true;
}

QStringList OpenerPlugin::page_scripts() const {
    return compiled_in_page_script(QStringLiteral(":/orvik/js/opener.js"));
}

}  // namespace orvik
