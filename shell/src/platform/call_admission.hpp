// How much one page may ask of the bridge at once. A page that sends calls without waiting for
// their answers meets refusals at once beyond a bound, instead of queues that grow without end; an
// argument text over a bound is refused before anything parses it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvik {

inline constexpr int kMaxCallsInFlight = 256;
inline constexpr std::size_t kMaxArgumentChars = std::size_t(1) << 20;  // of JSON text

// The refusals' texts, the same from the page's side of the bridge and from the shell's.
std::string too_many_calls_refusal(std::string_view command);
std::string arguments_too_large_refusal(std::string_view command);

// The calls of one page that wait for their answers.
class CallsInFlight {
  public:
    // Nothing when the call may go ahead (it then counts until answered()), else why not.
    std::optional<std::string> admit(std::string_view command, std::size_t argument_chars);
    void answered();
    int count() const { return count_; }

  private:
    int count_ = 0;
};

}  // namespace orvik
