// One running instance per user: a later start hands over its arguments and
// working directory over a user-only local socket, then ends with status 0.
//
// Who runs is settled by an advisory lock beside the socket, held for the running
// instance's whole life: two starts at the same instant cannot both win, and a
// socket is only ever removed by the lock's holder after a connect to it was
// refused (a socket left by an ended process).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "plugin.hpp"

class QLocalServer;

namespace orvik {

struct SecondStart {
    QStringList args;
    QString cwd;
};

// The hand-over's wire: a length-prefixed JSON message, answered by one byte once taken.
inline constexpr qsizetype kMaxSecondStartMessage = 1 << 20;
inline constexpr char kSecondStartTaken = '1';

QByteArray encode_second_start(const SecondStart& start);
// Nothing for a malformed message.
std::optional<SecondStart> decode_second_start(const QByteArray& message);

// Whether the process at the other end of a connected local socket runs as this user.
bool peer_is_same_user(int fd);

// The guard's socket path inside a directory that only this user can enter
// (owned by the user, mode 0700, not a link). Throws std::runtime_error naming
// the reason when there is none: a shared directory is never used.
QString single_instance_socket_path(const std::string& identifier);

// What one look at the lock and the socket means for a start.
enum class InstanceLock { Ours, HeldElsewhere };
enum class SocketProbe {
    Absent,       // no socket file
    Refused,      // a socket file nobody listens on
    Live,         // somebody listens
    Unreachable,  // any other failure to connect
};
enum class GuardStep {
    Listen,                 // this start becomes the running instance
    RemoveStaleThenListen,  // the same, once the dead socket is gone
    HandOver,               // send the arguments to the one listening
    Wait,                   // another start holds the lock and is about to listen
    GiveUp,
};
GuardStep guard_step(InstanceLock lock, SocketProbe probe);

// The running instance's hold: the lock, and the listening socket until a server
// takes it. Dropping it closes the socket, removes its path and unlocks.
class InstanceHold {
  public:
    InstanceHold(int lock_fd, int listen_fd, QString socket_path);
    ~InstanceHold();
    InstanceHold(const InstanceHold&) = delete;
    InstanceHold& operator=(const InstanceHold&) = delete;

    const QString& socket_path() const { return path_; }
    // The listening descriptor, now the caller's to close; -1 once taken.
    int take_listener();
    // No more hand-overs (the instance is ending): the socket goes, the lock stays until the
    // hold does.
    void stop_listening();

  private:
    int lock_fd_;
    int listen_fd_;
    QString path_;
};

struct StartClaim {
    enum class Kind {
        FirstInstance,  // `hold` listens: this start is the running instance
        HandedOver,     // the running instance confirmed it took the arguments
        NotTaken,       // it listens but has not confirmed (busy), or hung up (ending)
        Failed,         // none of these; `problem` says why
    };
    Kind kind;
    std::string problem;
    std::unique_ptr<InstanceHold> hold;
};

// Settles this start with plain sockets and an advisory lock, so that it works
// before (and without) any GUI object. Only a listener of this same user is talked
// to. It waits as long as it takes: for a running instance to confirm the hand-over
// (a busy one answers late), or for one that is ending to have ended, and then becomes
// the instance itself; it stops waiting (Failed) only when `stop` asks it to.
StartClaim claim_or_hand_over(const QString& socket_path, const SecondStart& start,
                              std::stop_token stop = {});

// Hands the start to a running instance when one listens, without locking or listening itself: for
// a program that only passes links on. HandedOver; NotTaken when it did not confirm within
// `timeout` or hung up; Failed when it belongs to another user; nothing when nobody listens, and
// the program itself has to start.
std::optional<StartClaim> hand_over_if_running(
    const QString& socket_path, const SecondStart& start,
    std::chrono::milliseconds timeout = std::chrono::seconds(5));

class SingleInstancePlugin : public Plugin {
  public:
    using Callback = std::function<void(App&, const QStringList& args, const QString& cwd)>;
    // `hold`: the claim made before the application was built, if any.
    explicit SingleInstancePlugin(Callback callback, std::unique_ptr<InstanceHold> hold = nullptr);
    ~SingleInstancePlugin() override;

    std::string_view name() const override { return "single-instance"; }
    // Throws EndProcess{0} after handing a second start over, std::runtime_error
    // when the start can neither be handed over nor listen.
    void setup(App& app) override;
    void on_exit(App& app) override;

  private:
    void accept_connection();
    Callback callback_;
    App* app_ = nullptr;
    std::unique_ptr<InstanceHold> hold_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace orvik
