#include "single_instance.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <stdexcept>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include "app.hpp"

namespace orvik {
namespace {

constexpr qsizetype kMaxMessage = 1 << 20;
constexpr int kConnectTimeoutMs = 2000;

bool peer_is_same_user(qintptr fd) {
#if defined(Q_OS_LINUX)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
           cred.uid == geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid;
    gid_t gid;
    return getpeereid(static_cast<int>(fd), &uid, &gid) == 0 && uid == geteuid();
#else
    Q_UNUSED(fd);
    return true;
#endif
}

bool hand_over(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(encode_second_start({QCoreApplication::arguments(), QDir::currentPath()}));
    socket.flush();
    socket.waitForBytesWritten(kConnectTimeoutMs);
    // The running instance answers once it has taken the message.
    socket.waitForReadyRead(kConnectTimeoutMs);
    return true;
}

}  // namespace

QByteArray encode_second_start(const SecondStart& start) {
    QJsonObject o{{"args", QJsonArray::fromStringList(start.args)}, {"cwd", start.cwd}};
    QByteArray body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return QByteArray::number(body.size()) + '\n' + body;
}

std::optional<SecondStart> decode_second_start(const QByteArray& message) {
    const qsizetype nl = message.indexOf('\n');
    if (nl <= 0 || nl > 10) return std::nullopt;
    bool ok = false;
    const qsizetype size = message.left(nl).toLongLong(&ok);
    if (!ok || size < 0 || size > kMaxMessage || message.size() - nl - 1 != size)
        return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(message.mid(nl + 1), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value("args").isArray() || !o.value("cwd").isString()) return std::nullopt;
    SecondStart start;
    for (const auto& v : o.value("args").toArray()) {
        if (!v.isString()) return std::nullopt;
        start.args << v.toString();
    }
    start.cwd = o.value("cwd").toString();
    return start;
}

SingleInstancePlugin::SingleInstancePlugin(Callback callback) : callback_(std::move(callback)) {}
SingleInstancePlugin::~SingleInstancePlugin() = default;

QString SingleInstancePlugin::socket_path(const std::string& identifier) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + "/" + QString::fromStdString(identifier) + ".instance";
}

void SingleInstancePlugin::setup(App& app) {
    app_ = &app;
    path_ = socket_path(app.context().identifier);
    if (hand_over(path_)) throw EndProcess{0};
    listen_again();
    if (!server_) {
        // Another start may have won the race to listen: hand over to it.
        if (hand_over(path_)) throw EndProcess{0};
        QLocalServer::removeServer(path_);  // a stale socket of an ended process
        listen_again();
        if (!server_)
            throw std::runtime_error("single-instance guard cannot listen on " +
                                     path_.toStdString());
    }
}

void SingleInstancePlugin::listen_again() {
    if (server_) return;
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path_)) return;
    QObject::connect(server.get(), &QLocalServer::newConnection, [this] { accept_connection(); });
    server_ = std::move(server);
}

void SingleInstancePlugin::release() {
    if (server_) server_->close();
    server_.reset();
}

void SingleInstancePlugin::on_exit(App&) { release(); }

void SingleInstancePlugin::accept_connection() {
    while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peer_is_same_user(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxMessage + 16) {
                socket->abort();
                return;
            }
            const auto start = decode_second_start(*buffer);
            if (!start) return;  // wait for the rest
            socket->write("1");
            socket->flush();
            socket->disconnectFromServer();
            if (callback_ && app_) callback_(*app_, start->args, start->cwd);
        });
    }
}

}  // namespace orvik
