/*
 * Leads links from deep-link events and from second starts into one path: normalise, check for a
 * repeat, show the window, tell the page. One delivery yields at most one link, the first that
 * normalises.
 */
#include "dial_link.hpp"
#include "shell_handlers.hpp"

namespace orvik {
namespace {

void accept_and_announce(App& app, const DialLink& link) {
    // accept stores the link as pending before the event goes out, so a page that is not listening
    // yet can still fetch it with take_pending_dial_link. A repeat stops here and does not raise
    // the window.
    if (!dial_intake().accept(link)) return;
    show_main_window(app);
    emit_dial_link(app, link);
}

}  // namespace

void handle_dial_urls(App& app, const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        if (auto link = normalize_dial_link(url)) {
            accept_and_announce(app, *link);
            return;
        }
    }
}

void on_deep_link_event(App& app, const std::string& payload) {
    if (auto urls = parse_deep_link_payload(payload)) handle_dial_urls(app, *urls);
}

void on_second_instance(App& app, const QStringList& args, const QString&) {
    // A second start raises the window even when it carries no link.
    show_main_window(app);
    // Argument 0 is the program itself.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (auto link = normalize_dial_link(args[i].toStdString())) {
            accept_and_announce(app, *link);
            return;
        }
    }
}

void emit_dial_link(App& app, const std::string& link) {
    app.emit_event("orvik://dial-link", Json(link));
}

}  // namespace orvik
