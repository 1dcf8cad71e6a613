#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "single_instance.hpp"

namespace orvik {
namespace {

using namespace std::chrono_literals;

TEST(SingleInstance, MessagesRoundTripAndDamagedOnesAreRefused) {
    const SecondStart start{{"/usr/bin/orvik-phone", "--x", "tel:+1 555 0100", "ü"}, "/home/u"};
    const auto back = decode_second_start(encode_second_start(start));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->args, start.args);
    EXPECT_EQ(back->cwd, start.cwd);

    const auto frame = [](const QByteArray& body) {
        return QByteArray::number(body.size()) + '\n' + body;
    };
    const QByteArray good = encode_second_start(start);
    const std::vector<QByteArray> damaged = {
        QByteArray(),
        good.left(good.size() - 1),                // not all there yet
        good + "x",                                // more than announced
        frame("[1,2]"),                            // not an object
        frame(R"({"args":[1],"cwd":"/home/u"})"),  // args not strings
        frame(R"({"args":[]})"),                   // no working directory
        "99999999999\n{}",                         // absurd size
        "-1\n",
        "abc\n{}",
    };
    for (const auto& m : damaged) EXPECT_FALSE(decode_second_start(m)) << m.toStdString();
}

TEST(SingleInstance, OnlyTheLocksHolderListensOrRemovesADeadSocket) {
    using L = InstanceLock;
    using P = SocketProbe;
    using S = GuardStep;
    const struct {
        L lock;
        P probe;
        S step;
    } cases[] = {
        {L::Ours, P::Absent, S::Listen},
        {L::Ours, P::Refused, S::RemoveStaleThenListen},  // stale: its process ended
        {L::Ours, P::Live, S::HandOver},                  // a running build that takes no lock
        {L::Ours, P::Unreachable, S::GiveUp},
        {L::HeldElsewhere, P::Absent, S::Wait},   // lost the race: the winner is about to listen
        {L::HeldElsewhere, P::Refused, S::Wait},  // never removes a socket the winner may own
        {L::HeldElsewhere, P::Live, S::HandOver},
        {L::HeldElsewhere, P::Unreachable, S::GiveUp},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guard_step(c.lock, c.probe), c.step) << int(c.lock) << " " << int(c.probe);
}

// A private runtime directory and the guard's paths in it.
struct Runtime {
    QTemporaryDir dir;
    QString socket() const { return dir.path() + "/com.korvanet.orvik.instance"; }
    QByteArray socket_bytes() const { return QFile::encodeName(socket()); }
    QByteArray lock_bytes() const { return socket_bytes() + ".lock"; }
};

sockaddr_un address(const QByteArray& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), path.size());
    return addr;
}

bool is_socket_file(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The socket a process left behind when it ended without removing it.
void leave_dead_socket(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = address(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

// Plays the running instance on `listen_fd`: takes one start and confirms it.
std::future<std::optional<SecondStart>> confirm_one(int listen_fd) {
    return std::async(std::launch::async, [listen_fd]() -> std::optional<SecondStart> {
        const int c = ::accept(listen_fd, nullptr, nullptr);
        if (c < 0) return std::nullopt;
        QByteArray got;
        std::optional<SecondStart> start;
        char buf[4096];
        while (!start) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, n);
            start = decode_second_start(got);
        }
        if (start) ::send(c, "1", 1, MSG_NOSIGNAL);
        ::close(c);
        return start;
    });
}

const SecondStart kLinkStart{{"orvik-phone", "tel:+15550100"}, "/"};

TEST(SingleInstance, AStaleSocketIsReplacedByTheLocksHolder) {
    Runtime rt;
    leave_dead_socket(rt.socket_bytes());
    StartClaim claim = claim_or_hand_over(rt.socket(), kLinkStart);
    ASSERT_EQ(claim.kind, StartClaim::Kind::FirstInstance) << claim.problem;
    // The path is now this start's listening socket, for its user only.
    const int fd = claim.hold->take_listener();
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = address(rt.socket_bytes());
    EXPECT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(client);
    struct stat st {};
    ASSERT_EQ(::stat(rt.socket_bytes().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    ::close(fd);
    // Letting go removes the socket and unlocks: the next start is the instance again.
    claim.hold.reset();
    EXPECT_FALSE(is_socket_file(rt.socket_bytes()));
    EXPECT_EQ(claim_or_hand_over(rt.socket(), kLinkStart).kind, StartClaim::Kind::FirstInstance);
}

TEST(SingleInstance, ALiveSocketGetsTheStartAndKeepsItsPath) {
    Runtime rt;
    StartClaim first = claim_or_hand_over(rt.socket(), {{"orvik-phone"}, "/"});
    ASSERT_EQ(first.kind, StartClaim::Kind::FirstInstance) << first.problem;
    const int listener = first.hold->take_listener();
    auto received = confirm_one(listener);
    const StartClaim second = claim_or_hand_over(rt.socket(), kLinkStart);
    EXPECT_EQ(second.kind, StartClaim::Kind::HandedOver) << second.problem;
    const auto got = received.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->args, kLinkStart.args);
    EXPECT_TRUE(is_socket_file(rt.socket_bytes()));
    ::close(listener);
}

// The link handler only passes a start on: it never locks, listens or removes a socket.
TEST(SingleInstance, AHandOverIfRunningReachesOnlyAListener) {
    Runtime rt;
    EXPECT_FALSE(hand_over_if_running(rt.socket(), kLinkStart)) << "nothing there";
    leave_dead_socket(rt.socket_bytes());
    EXPECT_FALSE(hand_over_if_running(rt.socket(), kLinkStart)) << "a dead socket";
    EXPECT_TRUE(is_socket_file(rt.socket_bytes())) << "left for the lock's holder to remove";
    ::unlink(rt.socket_bytes().constData());
    const int lock = ::open(rt.lock_bytes().constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << "the lock stays free";
    ::close(lock);

    StartClaim first = claim_or_hand_over(rt.socket(), {{"orvik-phone"}, "/"});
    ASSERT_EQ(first.kind, StartClaim::Kind::FirstInstance) << first.problem;
    const int listener = first.hold->take_listener();
    auto received = confirm_one(listener);
    const auto handed = hand_over_if_running(rt.socket(), kLinkStart);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->kind, StartClaim::Kind::HandedOver) << handed->problem;
    const auto got = received.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->args, kLinkStart.args);

    // A listener that hangs up without taking it (an instance that is ending): the start is not
    // reported as passed on, and the link handler leaves it to the program.
    auto hang_up = std::async(std::launch::async,
                              [listener] { ::close(::accept(listener, nullptr, nullptr)); });
    const auto refused = hand_over_if_running(rt.socket(), kLinkStart, 2s);
    hang_up.get();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, StartClaim::Kind::NotTaken);
    ::close(listener);
}

TEST(SingleInstance, TheLoserOfARaceWaitsForTheWinnerAndNeverRemovesItsSocket) {
    Runtime rt;
    // The winner has locked and, a moment later, listens.
    const int lock = ::open(rt.lock_bytes().constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    leave_dead_socket(rt.socket_bytes());  // what an ended run left, for the winner to clear
    auto winner = std::async(std::launch::async, [&rt]() -> std::optional<SecondStart> {
        std::this_thread::sleep_for(200ms);
        ::unlink(rt.socket_bytes().constData());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = address(rt.socket_bytes());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 8) != 0)
            return std::nullopt;
        auto got = confirm_one(fd).get();
        ::close(fd);
        return got;
    });
    const StartClaim loser = claim_or_hand_over(rt.socket(), kLinkStart);
    EXPECT_EQ(loser.kind, StartClaim::Kind::HandedOver) << loser.problem;
    const auto got = winner.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->args, kLinkStart.args);
    EXPECT_TRUE(is_socket_file(rt.socket_bytes())) << "the winner's socket stays";

    // A holder that does not listen (an instance that is ending): the start waits for it as long
    // as it holds the lock, leaves the socket where it is and stops only when told to.
    ::unlink(rt.socket_bytes().constData());
    leave_dead_socket(rt.socket_bytes());
    std::stop_source stop;
    auto stopped = std::async(std::launch::async, [&] {
        return claim_or_hand_over(rt.socket(), kLinkStart, stop.get_token());
    });
    EXPECT_EQ(stopped.wait_for(300ms), std::future_status::timeout) << "it waits";
    stop.request_stop();
    const StartClaim told = stopped.get();
    EXPECT_EQ(told.kind, StartClaim::Kind::Failed);
    EXPECT_NE(told.problem.find("stopped waiting"), std::string::npos) << told.problem;
    EXPECT_TRUE(is_socket_file(rt.socket_bytes()));

    // Once it has ended, the start that waited for it is the instance.
    auto waiting =
        std::async(std::launch::async, [&] { return claim_or_hand_over(rt.socket(), kLinkStart); });
    EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout) << "it waits";
    ::close(lock);
    const StartClaim took = waiting.get();
    EXPECT_EQ(took.kind, StartClaim::Kind::FirstInstance) << took.problem;
}

// A running instance that is busy answers late: the start waits for its confirmation, however
// long. One that hangs up instead (it is ending) is waited for to end, then replaced.
TEST(SingleInstance, ABusyInstanceIsWaitedForAndAnEndingOneReplaced) {
    Runtime rt;
    StartClaim first = claim_or_hand_over(rt.socket(), {{"orvik-phone"}, "/"});
    ASSERT_EQ(first.kind, StartClaim::Kind::FirstInstance) << first.problem;
    const int listener = first.hold->take_listener();
    std::promise<void> answer;
    auto busy = std::async(std::launch::async, [listener, go = answer.get_future()]() mutable {
        const int c = ::accept(listener, nullptr, nullptr);
        go.wait();  // the instance's main thread is busy
        QByteArray got;
        char buf[4096];
        while (!decode_second_start(got)) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, n);
        }
        ::send(c, "1", 1, MSG_NOSIGNAL);
        ::close(c);
        return decode_second_start(got);
    });
    auto second =
        std::async(std::launch::async, [&] { return claim_or_hand_over(rt.socket(), kLinkStart); });
    EXPECT_EQ(second.wait_for(500ms), std::future_status::timeout) << "it waits for the answer";
    answer.set_value();
    EXPECT_EQ(second.get().kind, StartClaim::Kind::HandedOver);
    const auto got = busy.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->args, kLinkStart.args);

    // Now the instance ends: its server stops taking starts, and its lock goes with the process.
    auto ending =
        std::async(std::launch::async, [&] { return claim_or_hand_over(rt.socket(), kLinkStart); });
    EXPECT_EQ(ending.wait_for(300ms), std::future_status::timeout) << "a start waits for it";
    ::close(listener);
    first.hold->stop_listening();
    EXPECT_FALSE(is_socket_file(rt.socket_bytes()));
    EXPECT_EQ(ending.wait_for(300ms), std::future_status::timeout) << "while it holds the lock";
    first.hold.reset();
    const StartClaim after = ending.get();
    EXPECT_EQ(after.kind, StartClaim::Kind::FirstInstance) << after.problem;
}

TEST(SingleInstance, TwoStartsAtTheSameInstantMakeOneInstance) {
    struct Outcome {
        StartClaim claim;
        int listener = -1;
        std::future<std::optional<SecondStart>> taken;
    };
    for (int round = 0; round < 20; ++round) {
        Runtime rt;
        std::promise<void> go;
        std::shared_future<void> released = go.get_future().share();
        // The winner serves at once, as the running instance's server does.
        const auto start = [&] {
            released.wait();
            Outcome o{claim_or_hand_over(rt.socket(), kLinkStart)};
            if (o.claim.kind == StartClaim::Kind::FirstInstance) {
                o.listener = o.claim.hold->take_listener();
                o.taken = confirm_one(o.listener);
            }
            return o;
        };
        auto a = std::async(std::launch::async, start);
        auto b = std::async(std::launch::async, start);
        go.set_value();
        Outcome oa = a.get(), ob = b.get();
        Outcome& winner = oa.claim.kind == StartClaim::Kind::FirstInstance ? oa : ob;
        Outcome& loser = &winner == &oa ? ob : oa;
        ASSERT_EQ(winner.claim.kind, StartClaim::Kind::FirstInstance) << round;
        ASSERT_EQ(loser.claim.kind, StartClaim::Kind::HandedOver)
            << "round " << round << ": " << loser.claim.problem;
        const auto got = winner.taken.get();
        ASSERT_TRUE(got) << round;
        EXPECT_EQ(got->args, kLinkStart.args);
        EXPECT_TRUE(is_socket_file(rt.socket_bytes())) << round;
        ::close(winner.listener);
    }
}

}  // namespace
}  // namespace orvik
