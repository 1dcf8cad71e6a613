#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>
#include <stdexcept>

#include "app.hpp"
#include "single_instance.hpp"

namespace orvik {

SingleInstancePlugin::SingleInstancePlugin(Callback callback, std::unique_ptr<InstanceHold> hold)
    : callback_(std::move(callback)), hold_(std::move(hold)) {}
SingleInstancePlugin::~SingleInstancePlugin() = default;

void SingleInstancePlugin::setup(App& app) {
    app_ = &app;
    if (!hold_) {
        StartClaim claim = claim_or_hand_over(single_instance_socket_path(app.context().identifier),
                                              {QCoreApplication::arguments(), QDir::currentPath()});
        if (claim.kind == StartClaim::Kind::HandedOver) throw EndProcess{0};
        if (claim.kind == StartClaim::Kind::Failed) throw std::runtime_error(claim.problem);
        hold_ = std::move(claim.hold);
    }
    auto server = std::make_unique<QLocalServer>();
    const int fd = hold_->take_listener();
    if (fd < 0 || !server->listen(qintptr(fd))) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("single-instance guard cannot listen on " +
                                 hold_->socket_path().toStdString());
    }
    QObject::connect(server.get(), &QLocalServer::newConnection, [this] { accept_connection(); });
    server_ = std::move(server);
}

namespace {

// The lock of an ending instance, held until the process is gone (or execs its relaunch: the lock
// is closed on exec): the web engine writes the profile's storage until then, and a later start
// waits for that instead of opening the same storage beside it.
std::unique_ptr<InstanceHold> g_ending_hold;

}  // namespace

void SingleInstancePlugin::on_exit(App&) {
    // No more hand-overs to an instance that is ending; a later start waits for the lock.
    if (server_) server_->close();
    server_.reset();
    if (hold_) hold_->stop_listening();
    g_ending_hold = std::move(hold_);
}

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
            if (buffer->size() > kMaxSecondStartMessage + 16) {
                socket->abort();
                return;
            }
            const auto start = decode_second_start(*buffer);
            if (!start) return;  // wait for the rest
            // Confirmed once taken: only then does the second start end with 0.
            if (callback_ && app_) callback_(*app_, start->args, start->cwd);
            socket->write(&kSecondStartTaken, 1);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

}  // namespace orvik
