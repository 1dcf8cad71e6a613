/*
 * Shows notifications through the desktop's D-Bus service on Linux, and through the tray icon when
 * that service isn't registered or on other platforms. A page's command reaches show(), which must
 * know whether the service renders markup before it can prepare a body. The first call therefore
 * asks for the service's capabilities and is queued, as are those that follow until the reply sets
 * body_markup_. From then on notifications are sent directly.
 */
#include "notification.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>

#include "app.hpp"

namespace orvik {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A service that does not say what it renders soon is taken to render markup.
constexpr int kCapabilitiesTimeoutMs = 2000;

QString cut(QString text, qsizetype max) {
    if (text.size() <= max) return text;
    // One place is kept for the ellipsis, so the result never exceeds max: with max 100, a text of
    // 150 units keeps 99 plus U+2026, or 98 if the 99th is a high surrogate.
    qsizetype keep = max - 1;
    if (keep > 0 && text[keep - 1].isHighSurrogate()) --keep;  // never half a character
    return text.left(keep) + QChar(0x2026);
}

#if defined(Q_OS_LINUX)
bool service_present(QDBusConnection& bus) {
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService);
}

void send(App& app, QDBusConnection& bus, const NotificationText& text) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
    // The order and types must match the service's Notify signature: uint 0 replaces no earlier
    // notification, and int -1 leaves the expiry time to the service.
    m << QString::fromStdString(app.context().product_name) << uint(0) << QString() << text.title
      << text.body << QStringList() << QVariantMap() << int(-1);
    bus.asyncCall(m);
}
#endif

}  // namespace

NotificationText notification_text(const QString& title, const QString& body, bool body_markup) {
    QString line = title;
    for (QChar& c : line)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    // Cut before escaping, so that no entity such as "&lt;" is split. The limit thus holds for the
    // text as typed: 400 "<" become 1600 characters.
    const QString short_body = cut(body, kMaxNotificationBody);
    return {cut(line, kMaxNotificationTitle),
            body_markup ? short_body.toHtmlEscaped() : short_body};
}

void NotificationPlugin::show(App& app, const QString& title, const QString& body) {
#if defined(Q_OS_LINUX)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (service_present(bus)) {
        if (body_markup_) {
            send(app, bus, notification_text(title, body, *body_markup_));
            return;
        }
        // Queued before asking_ is checked, so calls made during the query go out with the first
        // one, in order of arrival.
        waiting_.emplace_back(title, body);
        if (asking_) return;
        asking_ = true;
        auto* watcher = new QDBusPendingCallWatcher(
            bus.asyncCall(
                QDBusMessage::createMethodCall(kService, kPath, kService, "GetCapabilities"),
                kCapabilitiesTimeoutMs),
            &app);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &app,
                         [this, &app](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             const QDBusPendingReply<QStringList> caps = *w;
                             // Without an answer, escaping is the side that shows no tags.
                             body_markup_ = caps.isError() || caps.value().contains("body-markup");
                             asking_ = false;
                             QDBusConnection bus = QDBusConnection::sessionBus();
                             // exchange empties the member first; the loop runs over the vector it
                             // returns, which lives until the loop ends.
                             for (const auto& [t, b] : std::exchange(waiting_, {}))
                                 send(app, bus, notification_text(t, b, *body_markup_));
                         });
        return;
    }
#endif
    // The tray's balloon shows plain text.
    const NotificationText text = notification_text(title, body, false);
    if (QSystemTrayIcon* tray = app.tray()) tray->showMessage(text.title, text.body);
}

bool NotificationPlugin::handle(App& app, const std::string& command, const Invocation& call) {
    if (command == "is_permission_granted") {
        call.responder.resolve(true);
    } else if (command == "request_permission" || command == "permission_state") {
        call.responder.resolve("granted");
    } else if (command == "notify" || command == "show") {
        const auto options = call.args.find("options");
        // The fields may sit in an "options" object or directly in the arguments. One that is
        // absent or not a string becomes empty text, not an error.
        const Json o = options != call.args.end() && options->is_object() ? *options : call.args;
        const auto text = [&o](const char* key) {
            const auto it = o.find(key);
            return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                    : QString();
        };
        show(app, text("title"), text("body"));
        call.responder.resolve(nullptr);
    } else {
        return false;
    }
    return true;
}

QStringList NotificationPlugin::page_scripts() const {
    return compiled_in_page_script(QStringLiteral(":/orvik/js/notification.js"));
}

}  // namespace orvik
