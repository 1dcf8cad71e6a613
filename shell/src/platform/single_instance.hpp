// One running instance per user: a later start hands over its arguments and
// working directory over a user-only local socket, then ends with status 0.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plugin.hpp"

class QLocalServer;

namespace orvik {

struct SecondStart {
    QStringList args;
    QString cwd;
};

QByteArray encode_second_start(const SecondStart& start);
// Nothing for a malformed message.
std::optional<SecondStart> decode_second_start(const QByteArray& message);

// The guard's socket path inside a directory that only this user can enter
// (owned by the user, mode 0700, not a link). Throws std::runtime_error naming
// the reason when there is none: a shared directory is never used.
QString single_instance_socket_path(const std::string& identifier);

struct HandOver {
    enum class Kind {
        NoInstance,  // nobody listens: this start becomes the running instance
        Done,        // the running instance confirmed it took the arguments
        Failed,      // a listener exists but did not take them; `problem` says why
    };
    Kind kind;
    std::string problem;
};

// Hands a start over with plain sockets, so that it works before (and without)
// any GUI object. Only a listener of this same user is talked to.
HandOver hand_over_start(const QString& socket_path, const SecondStart& start,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

class SingleInstancePlugin : public Plugin {
  public:
    using Callback = std::function<void(App&, const QStringList& args, const QString& cwd)>;
    explicit SingleInstancePlugin(Callback callback);
    ~SingleInstancePlugin() override;

    std::string_view name() const override { return "single-instance"; }
    // Throws EndProcess{0} after handing a second start over, std::runtime_error
    // when the start can neither be handed over nor listen.
    void setup(App& app) override;
    void on_exit(App& app) override;

    // Stops listening (before a relaunch) and starts again if that failed.
    void release();
    void listen_again();

  private:
    void accept_connection();
    Callback callback_;
    App* app_ = nullptr;
    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace orvik
