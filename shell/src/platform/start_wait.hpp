// A start that finds the running instance slow to answer (busy) or slow to end waits for it
// instead of being lost, and after a moment says so: one line on standard error and, where there
// is a display, a small window with a way to stop waiting.
#pragma once

#include <QString>
#include <chrono>
#include <future>
#include <thread>

#include "single_instance.hpp"

namespace orvik {

// How long a start waits quietly before it says that it waits.
inline constexpr std::chrono::seconds kQuietWait{5};

inline constexpr char kWaitingTitle[] = "Waiting for Orvik Phone";
inline constexpr char kWaitingText[] =
    "Orvik Phone is already running but has not answered yet. It opens as soon as it answers or "
    "has finished closing.";

// claim_or_hand_over on a thread of its own, started at once.
class PendingClaim {
  public:
    PendingClaim(QString socket_path, SecondStart start);
    ~PendingClaim();  // stops waiting and joins
    PendingClaim(const PendingClaim&) = delete;
    PendingClaim& operator=(const PendingClaim&) = delete;

    bool settled_within(std::chrono::milliseconds limit) const;
    void stop_waiting();
    // Waits for the outcome; once.
    StartClaim take();

  private:
    std::future<StartClaim> outcome_;
    std::jthread worker_;
};

// Shows the waiting window until the claim settles or the user stops waiting (the claim is then
// told to stop, and settles as Failed unless it just settled otherwise). Needs the QApplication.
void wait_in_window(PendingClaim& pending);

}  // namespace orvik
