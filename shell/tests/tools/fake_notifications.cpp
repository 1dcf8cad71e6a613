// A notification service for tests: owns org.freedesktop.Notifications on the
// session bus, announces the capabilities given as arguments and prints every
// notification it is sent as one JSON line.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

// The class info sets the interface name under which Qt exports the slots; without it Qt would
// derive one from the class, and calls addressed to the standard interface would not reach them.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    explicit FakeNotifications(QStringList capabilities) : capabilities_(std::move(capabilities)) {}

  public slots:
    QStringList GetCapabilities() { return capabilities_; }
    // Only the three texts are printed. The id to replace is ignored, so the first call answers 1,
    // the next 2.
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        const QJsonObject line{{"app", app}, {"summary", summary}, {"body", body}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        // Into a pipe stdout is block-buffered, so without the flush a waiting reader would not
        // see the line yet.
        std::fflush(stdout);
        return ++next_id_;
    }

  private:
    QStringList capabilities_;
    uint next_id_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FakeNotifications service(app.arguments().mid(1));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes first, so whoever sees the name appear finds it already there.
    if (!bus.registerObject("/org/freedesktop/Notifications", &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "cannot own org.freedesktop.Notifications: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    // Printed once both registrations hold, so a test can wait for this line before sending.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_notifications.moc"
