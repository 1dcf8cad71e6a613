// Generic-password items of one service in the platform's credential store.
#pragma once

#include <optional>
#include <string>

namespace orvik {

struct KeychainOutcome {
    enum class Kind { Ok, NoSuchItem, Failure };
    Kind kind = Kind::Ok;
    std::string text;  // the password on a read, else the failure's display text
};

class Keychain {
  public:
    explicit Keychain(std::string service);
    // Each call blocks until the store answers (a local event loop keeps Qt running).
    KeychainOutcome read(const std::string& account) const;
    KeychainOutcome write(const std::string& account, const std::string& password) const;
    KeychainOutcome remove(const std::string& account) const;

  private:
    std::string service_;
};

}  // namespace orvik
