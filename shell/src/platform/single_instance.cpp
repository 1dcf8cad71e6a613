/*
 * Lets one process per socket path be the running instance and has later starts send it their
 * arguments and working directory. claim_or_hand_over() loops: it tries a file lock, probes the
 * Unix socket by connecting, and lets guard_step() turn both results into listening, handing over,
 * waiting or giving up. The lock decides who may create the socket or remove a stale one, so two
 * starts can't both do it. The winner's lock and listener then live in an InstanceHold.
 */
#include "single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

namespace orvik {

// Asks the kernel, not the peer, who is at the other end. A failed query counts as another user.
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

namespace {

// Nothing when only this user can enter the directory, else why not.
std::optional<std::string> private_dir_problem(const QString& dir) {
    if (dir.isEmpty()) return "there is no runtime directory that only this user can enter";
    struct stat st {};
    // lstat doesn't follow links, so a symbolic link is refused as no directory, even if it points
    // to a private one.
    if (lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return dir.toStdString() + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return dir.toStdString() + " is not a directory";
    if (st.st_uid != geteuid()) return dir.toStdString() + " belongs to another user";
    // One permission bit for group or others is enough to refuse: 0700 & 077 is 0, but 0750 & 077
    // is 050.
    if ((st.st_mode & 077) != 0) return dir.toStdString() + " is open to other users";
    return std::nullopt;
}

// Owns one descriptor and closes it when destroyed; -1 stands for none. It can be moved but not
// copied, so a descriptor has one owner, and release() gives it up without closing it.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

using Clock = std::chrono::steady_clock;
constexpr auto kNoDeadline = Clock::time_point::max();
// How often a wait without deadline looks whether it was asked to stop.
constexpr auto kStopCheck = std::chrono::milliseconds(50);

// Waits for `events` on fd until the deadline or a stop request; false then, or on error.
bool wait_for(int fd, short events, Clock::time_point deadline, const std::stop_token& stop) {
    for (;;) {
        if (stop.stop_requested()) return false;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        // Each poll lasts at most 50 ms, so a stop request is noticed soon even without a
        // deadline; with 20 ms left, it lasts 20.
        const auto left = deadline == kNoDeadline
                              ? kStopCheck
                              : std::min<Clock::duration>(deadline - now, kStopCheck);
        pollfd p{fd, events, 0};
        // At least 1 ms: a rest of 0.4 ms would be cast to 0, and the loop would spin until the
        // deadline.
        const int n = ::poll(
            &p, 1,
            std::max(1, int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
        // poll also reports errors and hang-ups this way; the send or recv that follows finds out.
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

std::string errno_text() { return std::strerror(errno); }

StartClaim failed(std::string problem) {
    return {StartClaim::Kind::Failed, std::move(problem), nullptr};
}

// The path must leave room for the NUL that the zeroed struct supplies: where sun_path has 108
// bytes, 107 fit and 108 are refused.
std::optional<sockaddr_un> address_of(const QByteArray& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof addr.sun_path)) return std::nullopt;
    std::memcpy(addr.sun_path, path.constData(), path.size());
    return addr;
}

// Close-on-exec keeps the socket from programs started by exec, the relaunched program included.
Fd unix_socket() {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (fd.get() >= 0) ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
    return fd;
}

// The descriptor is open only for Live, and the problem is filled only for Unreachable.
struct Probe {
    SocketProbe kind;
    Fd connected;  // for Live
    std::string problem;
};

// Connecting is the test. ENOENT means no file at the path, ECONNREFUSED a socket file nobody
// listens on. Other errors, such as EACCES, don't show that the instance is gone, so they must not
// lead to the file's removal.
Probe probe_socket(const sockaddr_un& addr) {
    Fd fd = unix_socket();
    if (fd.get() < 0)
        return {SocketProbe::Unreachable, Fd(), "cannot make a socket: " + errno_text()};
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
        return {SocketProbe::Live, std::move(fd), {}};
    if (errno == ENOENT) return {SocketProbe::Absent, Fd(), {}};
    if (errno == ECONNREFUSED) return {SocketProbe::Refused, Fd(), {}};
    return {SocketProbe::Unreachable, Fd(), "cannot reach the running instance: " + errno_text()};
}

// Unlike a failed claim, this result makes claim_or_hand_over() try again.
StartClaim not_taken(std::string problem) {
    return {StartClaim::Kind::NotTaken, std::move(problem), nullptr};
}

// Sends the start to the listener on `fd` and waits for its confirmation.
StartClaim send_start(const Fd& fd, const std::string& path, const SecondStart& start,
                      Clock::time_point deadline, const std::stop_token& stop) {
    // Whoever listens gets the arguments (a dial link among them): only our own user.
    if (!peer_is_same_user(fd.get()))
        return failed("the single-instance socket " + path + " is held by another user");
    const QByteArray message = encode_second_start(start);
    // A send may take only part of the message; the next one goes on from there.
    for (qsizetype sent = 0; sent < message.size();) {
        if (!wait_for(fd.get(), POLLOUT, deadline, stop))
            return not_taken("the running instance did not take the hand-over");
#if defined(MSG_NOSIGNAL)
        // Without the flag, a listener that hung up would raise SIGPIPE, which by default ends the
        // process, where an error return is wanted.
        const ssize_t n = ::send(fd.get(), message.constData() + sent,
                                 std::size_t(message.size() - sent), MSG_NOSIGNAL);
#else
        const ssize_t n =
            ::send(fd.get(), message.constData() + sent, std::size_t(message.size() - sent), 0);
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return not_taken("the running instance hung up during the hand-over");
        sent += n;
    }
    char answer = 0;
    while (wait_for(fd.get(), POLLIN, deadline, stop)) {
        const ssize_t n = ::recv(fd.get(), &answer, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 1 && answer == kSecondStartTaken)
            return {StartClaim::Kind::HandedOver, {}, nullptr};
        // End of stream, an error or a byte other than kSecondStartTaken is no confirmation.
        break;
    }
    return not_taken("the running instance did not confirm the hand-over");
}

// A listening socket at the path, for this user only; never replaces a file there.
Fd listen_at(const sockaddr_un& addr, std::string& problem) {
    Fd fd = unix_socket();
    if (fd.get() < 0) {
        problem = "cannot make a socket: " + errno_text();
        return fd;
    }
    // bind creates the socket file, and the mask strips all rights of group and others. The mask
    // belongs to the whole process, so it is put back at once.
    const mode_t old_mask = ::umask(077);
    const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // Kept now, before a later call can overwrite errno.
    const int bind_errno = errno;
    ::umask(old_mask);
    if (bound != 0) {
        problem = std::string("cannot listen on the single-instance socket: ") +
                  std::strerror(bind_errno);
        return Fd();
    }
    if (::listen(fd.get(), 64) != 0) {
        // bind has already made the file, so a failed listen takes it away again.
        problem = "cannot listen on the single-instance socket: " + errno_text();
        ::unlink(addr.sun_path);
        return Fd();
    }
    return fd;
}

}  // namespace

// The body's length in bytes goes first, so the receiver knows when it has everything: argument
// "a" and directory "/" give "24", a newline and the 24 bytes {"args":["a"],"cwd":"/"}.
QByteArray encode_second_start(const SecondStart& start) {
    QJsonObject o{{"args", QJsonArray::fromStringList(start.args)}, {"cwd", start.cwd}};
    QByteArray body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return QByteArray::number(body.size()) + '\n' + body;
}

std::optional<SecondStart> decode_second_start(const QByteArray& message) {
    const qsizetype nl = message.indexOf('\n');
    // The length needs at least one character and at most ten before the newline.
    if (nl <= 0 || nl > 10) return std::nullopt;
    bool ok = false;
    const qsizetype size = message.left(nl).toLongLong(&ok);
    // The body must be exactly as long as announced: after "24" and the newline, nl is 2 and the
    // message must have 2 + 1 + 24 = 27 bytes. Cut-off and overlong messages are both refused.
    if (!ok || size < 0 || size > kMaxSecondStartMessage || message.size() - nl - 1 != size)
        return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(message.mid(nl + 1), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value("args").isArray() || !o.value("cwd").isString()) return std::nullopt;
    SecondStart start;
    // One argument that isn't a string refuses the whole message; skipping it would shift the
    // others.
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

// The probe is looked at first, since a live or unreachable socket settles the step whoever has
// the lock. With a refused socket the lock matters: its holder removes the file and listens, while
// others wait.
GuardStep guard_step(InstanceLock lock, SocketProbe probe) {
    if (probe == SocketProbe::Unreachable) return GuardStep::GiveUp;
    if (probe == SocketProbe::Live) return GuardStep::HandOver;
    // Nobody listens. Only the lock's holder may listen, or remove what a dead
    // process left: anyone else waits for the holder to listen.
    if (lock == InstanceLock::HeldElsewhere) return GuardStep::Wait;
    return probe == SocketProbe::Refused ? GuardStep::RemoveStaleThenListen : GuardStep::Listen;
}

// Takes over both descriptors; the caller must not close them.
InstanceHold::InstanceHold(int lock_fd, int listen_fd, QString socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), path_(std::move(socket_path)) {}

InstanceHold::~InstanceHold() {
    // Still the lock's holder: the path is ours to remove.
    if (listen_fd_ >= 0) ::close(listen_fd_);
    ::unlink(QFile::encodeName(path_).constData());
    // The lock goes last. If it were freed before the unlink, another start could already be
    // listening at the path and would lose its socket file.
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

// The caller now owns the listener and must close it; the hold keeps the lock and still removes
// the path.
int InstanceHold::take_listener() { return std::exchange(listen_fd_, -1); }

// Later starts then find no socket but a held lock, so they wait until this hold is destroyed and
// one of them can become the first instance.
void InstanceHold::stop_listening() {
    if (listen_fd_ >= 0) ::close(std::exchange(listen_fd_, -1));
    // Still the lock's holder: the path is ours to remove.
    ::unlink(QFile::encodeName(path_).constData());
}

// Never touches the lock. An empty result means that no live listener was reached or the path is
// too long. The timeout covers sending and confirmation together, and running out of it gives
// NotTaken.
std::optional<StartClaim> hand_over_if_running(const QString& socket_path, const SecondStart& start,
                                               std::chrono::milliseconds timeout) {
    const QByteArray path = QFile::encodeName(socket_path);
    const auto addr = address_of(path);
    if (!addr) return std::nullopt;
    Probe probe = probe_socket(*addr);
    if (probe.kind != SocketProbe::Live) return std::nullopt;
    return send_start(probe.connected, path.toStdString(), start, Clock::now() + timeout, {});
}

StartClaim claim_or_hand_over(const QString& socket_path, const SecondStart& start,
                              std::stop_token stop) {
    const QByteArray path = QFile::encodeName(socket_path);
    const auto addr = address_of(path);
    if (!addr) return failed("the single-instance socket path is too long: " + path.toStdString());

    const QByteArray lock_path = path + ".lock";
    // The lock file is left in place for good: if it were removed, two starts could each lock a
    // different file under the same name.
    Fd lock(::open(lock_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        return failed("cannot open the single-instance lock " + lock_path.toStdString() + ": " +
                      errno_text());
    for (;;) {
        InstanceLock state = InstanceLock::Ours;
        // Tried anew on each pass. Locking again through the same descriptor succeeds, and the
        // kernel frees the lock of a process that died, so a waiting start can take over.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return failed("cannot lock " + lock_path.toStdString() + ": " + errno_text());
            state = InstanceLock::HeldElsewhere;
        }
        // Probed after the lock attempt: once this start has the lock, no other start can begin
        // listening between the probe and listen_at().
        Probe probe = probe_socket(*addr);
        switch (guard_step(state, probe.kind)) {
            case GuardStep::HandOver: {
                StartClaim sent =
                    send_start(probe.connected, path.toStdString(), start, kNoDeadline, stop);
                // Not taken: it hung up (it is ending) or this start was told to stop.
                if (sent.kind != StartClaim::Kind::NotTaken) return sent;
                break;
            }
            case GuardStep::GiveUp:
                return failed(probe.problem);
            case GuardStep::RemoveStaleThenListen:
                if (::unlink(path.constData()) != 0 && errno != ENOENT)
                    return failed("cannot remove the stale single-instance socket " +
                                  path.toStdString() + ": " + errno_text());
                [[fallthrough]];
            case GuardStep::Listen: {
                std::string problem;
                Fd listener = listen_at(*addr, problem);
                if (listener.get() < 0) return failed(problem);
                // release() moves both descriptors into the hold. On the failing returns they stay
                // in their Fd, which closes them and so frees the lock.
                return {StartClaim::Kind::FirstInstance,
                        {},
                        std::make_unique<InstanceHold>(lock.release(), listener.release(),
                                                       socket_path)};
            }
            case GuardStep::Wait:
                // Another start about to listen, or an instance that is ending.
                break;
        }
        if (stop.stop_requested())
            return failed("stopped waiting for the running instance, which has not answered");
        // A short pause keeps the retries from using up a core.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace orvik
