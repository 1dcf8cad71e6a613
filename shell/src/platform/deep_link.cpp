/*
 * Gathers the links given on the command line at launch and passes on those that arrive later as
 * file-open events. The launch links wait in current_ until get_current takes them, while later
 * ones go out at once as app events. setup needs an existing QCoreApplication, for its arguments
 * and for the event filter.
 */
#include "deep_link.hpp"

#include <QCoreApplication>
#include <QFileOpenEvent>
#include <algorithm>

#include "app.hpp"
#include "url_text.hpp"

namespace orvik {

std::vector<std::string> launch_links(const std::vector<std::string>& args,
                                      const std::vector<std::string>& schemes) {
    std::vector<std::string> links;
    for (const auto& arg : args) {
        const auto url = url::parse_and_serialize(arg);
        if (!url) continue;
        const std::string scheme(url::scheme_of(*url));
        if (std::find(schemes.begin(), schemes.end(), scheme) != schemes.end())
            links.push_back(*url);
    }
    return links;
}

void DeepLinkPlugin::setup(App& app) {
    app_ = &app;
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
    current_ = launch_links(args, app.context().deep_link_schemes);
    // macOS hands links to a running program as file-open events.
    QCoreApplication::instance()->installEventFilter(this);
}

std::optional<std::vector<std::string>> DeepLinkPlugin::get_current() {
    if (current_.empty()) return std::nullopt;
    // Empties current_ while returning it, so a second call answers nothing.
    return std::exchange(current_, {});
}

bool DeepLinkPlugin::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::FileOpen || !app_) return false;
    const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
    // Returning false leaves local files and URLs without a scheme to the normal event handling;
    // true below ends the event here.
    if (url.isLocalFile() || url.scheme().isEmpty()) return false;
    app_->emit_event(kDeepLinkEvent, Json::array({url.toString(QUrl::FullyEncoded).toStdString()}));
    return true;
}

}  // namespace orvik
