#include "single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app.hpp"

namespace orvik {
namespace {

constexpr qsizetype kMaxMessage = 1 << 20;
constexpr char kAcknowledgement = '1';

bool peer_is_same_user(int fd) {
#if defined(Q_OS_LINUX)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
#else
    uid_t uid;
    gid_t gid;
    return getpeereid(fd, &uid, &gid) == 0 && uid == geteuid();
#endif
}

// Nothing when only this user can enter the directory, else why not.
std::optional<std::string> private_dir_problem(const QString& dir) {
    if (dir.isEmpty()) return "there is no runtime directory that only this user can enter";
    struct stat st {};
    if (lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return dir.toStdString() + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return dir.toStdString() + " is not a directory";
    if (st.st_uid != geteuid()) return dir.toStdString() + " belongs to another user";
    if ((st.st_mode & 077) != 0) return dir.toStdString() + " is open to other users";
    return std::nullopt;
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Waits for `events` on fd until the deadline; false on timeout or error.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

HandOver failed(std::string problem) { return {HandOver::Kind::Failed, std::move(problem)}; }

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

QString single_instance_socket_path(const std::string& identifier) {
    // Qt takes XDG_RUNTIME_DIR when it is the user's own, else a per-user
    // directory it makes under the temporary directory; either is checked here.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (auto problem = private_dir_problem(dir))
        throw std::runtime_error("the single-instance guard has no private directory: " + *problem);
    return dir + "/" + QString::fromStdString(identifier) + ".instance";
}

HandOver hand_over_start(const QString& socket_path, const SecondStart& start,
                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const QByteArray path = QFile::encodeName(socket_path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof addr.sun_path))
        return failed("the single-instance socket path is too long: " + path.toStdString());
    std::memcpy(addr.sun_path, path.constData(), path.size());

    const Fd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (fd.get() < 0) return failed(std::string("cannot make a socket: ") + std::strerror(errno));
    ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // No socket, or one left by an ended process: nobody runs.
        if (errno == ENOENT || errno == ECONNREFUSED) return {HandOver::Kind::NoInstance, {}};
        return failed("cannot reach the running instance: " + std::string(std::strerror(errno)));
    }
    // Whoever listens gets the arguments (a dial link among them): only our own user.
    if (!peer_is_same_user(fd.get()))
        return failed("the single-instance socket " + path.toStdString() +
                      " is held by another user");

    const QByteArray message = encode_second_start(start);
    for (qsizetype sent = 0; sent < message.size();) {
        if (!wait_for(fd.get(), POLLOUT, deadline))
            return failed("the running instance did not take the hand-over");
#if defined(MSG_NOSIGNAL)
        const ssize_t n = ::send(fd.get(), message.constData() + sent,
                                 std::size_t(message.size() - sent), MSG_NOSIGNAL);
#else
        const ssize_t n =
            ::send(fd.get(), message.constData() + sent, std::size_t(message.size() - sent), 0);
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed("the running instance hung up during the hand-over");
        sent += n;
    }
    char answer = 0;
    while (wait_for(fd.get(), POLLIN, deadline)) {
        const ssize_t n = ::recv(fd.get(), &answer, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 1 && answer == kAcknowledgement) return {HandOver::Kind::Done, {}};
        break;
    }
    return failed("the running instance did not confirm the hand-over");
}

SingleInstancePlugin::SingleInstancePlugin(Callback callback) : callback_(std::move(callback)) {}
SingleInstancePlugin::~SingleInstancePlugin() = default;

void SingleInstancePlugin::setup(App& app) {
    app_ = &app;
    path_ = single_instance_socket_path(app.context().identifier);
    const SecondStart me{QCoreApplication::arguments(), QDir::currentPath()};
    // Another start may win the race to listen between the attempts: hand over to it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HandOver out = hand_over_start(path_, me);
        if (out.kind == HandOver::Kind::Done) throw EndProcess{0};
        if (out.kind == HandOver::Kind::Failed) throw std::runtime_error(out.problem);
        listen_again();
        if (server_) return;
        QLocalServer::removeServer(path_);  // a stale socket of an ended process
    }
    throw std::runtime_error("single-instance guard cannot listen on " + path_.toStdString());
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
        if (!peer_is_same_user(static_cast<int>(socket->socketDescriptor()))) {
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
            // Confirmed once taken: only then does the second start end with 0.
            if (callback_ && app_) callback_(*app_, start->args, start->cwd);
            socket->write(&kAcknowledgement, 1);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

}  // namespace orvik
