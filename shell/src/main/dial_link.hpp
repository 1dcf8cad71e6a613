// Dial links from the operating system: normalisation, the repeat window and
// the slot that holds a link until the front end takes it.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvik {

using DialLink = std::string;

std::optional<DialLink> normalize_dial_link(std::string_view text);

// A deep-link delivery: a JSON array of URL strings. Nothing when the payload
// is not such an array or any element is not a valid URL.
std::optional<std::vector<std::string>> parse_deep_link_payload(std::string_view payload);

class DialIntake {
  public:
    using Clock = std::function<std::chrono::nanoseconds()>;
    static constexpr std::chrono::nanoseconds kRepeatWindow = std::chrono::milliseconds(1500);

    explicit DialIntake(Clock clock);

    // Repeat check, then the link becomes the last accepted and the pending one.
    // False when it repeats the last accepted link inside the repeat window.
    bool accept(const DialLink& link);
    std::optional<DialLink> take_pending();

  private:
    Clock clock_;
    std::mutex last_mutex_;
    std::optional<std::pair<DialLink, std::chrono::nanoseconds>> last_dial_link_;
    std::mutex pending_mutex_;
    std::optional<DialLink> pending_dial_link_;
};

// The process-wide intake on the monotonic clock.
DialIntake& dial_intake();

}  // namespace orvik
