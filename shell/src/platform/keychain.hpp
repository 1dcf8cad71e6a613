// Generic-password items of one service in the platform's credential store.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace orvik {

struct KeychainOutcome {
    enum class Kind { Ok, NoSuchItem, Failure };
    Kind kind = Kind::Ok;
    std::string text;  // the password on a read, else the failure's display text
};

// Sane bounds for one item: the program keeps tokens of a few kilobytes; a page cannot fill the
// user's keyring with megabytes.
inline constexpr std::size_t kMaxSecretBytes = 64 * 1024;
inline constexpr std::size_t kMaxSecretKeyBytes = 1024;

class Keychain {
  public:
    using Done = std::function<void(const KeychainOutcome&)>;
    explicit Keychain(std::string service);
    // Each call returns at once and answers through `done` on the calling
    // thread's event loop when the store has answered; the store may take a
    // while (an unlock prompt), so nothing waits for it. Calls of one process
    // run in the order they were made.
    void read(const std::string& account, Done done) const;
    void write(const std::string& account, const std::string& password, Done done) const;
    void remove(const std::string& account, Done done) const;

  private:
    std::string service_;
};

}  // namespace orvik
