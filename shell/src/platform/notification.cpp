#include "notification.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSystemTrayIcon>

#include "app.hpp"

namespace orvik {
namespace {

void show_notification(App& app, const QString& title, const QString& body) {
#if defined(Q_OS_LINUX)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        m << QString::fromStdString(app.context().product_name) << uint(0) << QString() << title
          << body << QStringList() << QVariantMap() << int(-1);
        bus.asyncCall(m);
        return;
    }
#endif
    if (QSystemTrayIcon* tray = app.tray()) tray->showMessage(title, body);
}

}  // namespace

bool NotificationPlugin::handle(App& app, const std::string& command, const Invocation& call) {
    if (command == "is_permission_granted") {
        call.responder.resolve(true);
    } else if (command == "request_permission" || command == "permission_state") {
        call.responder.resolve("granted");
    } else if (command == "notify" || command == "show") {
        const auto options = call.args.find("options");
        const Json o = options != call.args.end() && options->is_object() ? *options : call.args;
        const auto text = [&o](const char* key) {
            const auto it = o.find(key);
            return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                    : QString();
        };
        show_notification(app, text("title"), text("body"));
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
