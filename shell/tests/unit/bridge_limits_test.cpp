/*
 * Tests the two limits on admitting a call and the promise that an admitted call gets one answer.
 * CallsInFlight counts calls between admit and answered and returns a text when it refuses;
 * Responder passes the outcome to a callback, and its copies share one call.
 */
#include <gtest/gtest.h>

#include <thread>

#include "call_admission.hpp"
#include "command.hpp"

namespace orvik {
namespace {

TEST(BridgeLimits, CallsBeyondTheBoundAreRefusedUntilEarlierOnesAreAnswered) {
    CallsInFlight calls;
    // Fills every place; an empty result means admitted.
    for (int i = 0; i < kMaxCallsInFlight; ++i) ASSERT_FALSE(calls.admit("secret_get", 12)) << i;
    EXPECT_EQ(calls.admit("secret_get", 12),
              "Command secret_get refused: 256 earlier calls are still waiting for their answers");
    EXPECT_EQ(calls.count(), kMaxCallsInFlight) << "a refusal takes no place";
    // Frees exactly one place, so the next call fits and the one after it is refused.
    calls.answered();
    EXPECT_FALSE(calls.admit("plugin:app|version", 2)) << "an answer frees a place";
    EXPECT_TRUE(calls.admit("plugin:app|version", 2));
}

TEST(BridgeLimits, ArgumentsOverTheBoundAreRefusedWhateverIsInFlight) {
    CallsInFlight calls;
    // The bound itself still passes; one character more does not, and that refusal leaves the
    // count at 1.
    EXPECT_FALSE(calls.admit("plugin:store|set", kMaxArgumentChars));
    EXPECT_EQ(calls.admit("plugin:store|set", kMaxArgumentChars + 1),
              "Command plugin:store|set refused: its arguments are longer than 1048576 characters");
    EXPECT_EQ(calls.count(), 1);
}

// A call none of whose copies answers (a task that ended without answering) still frees its page.
TEST(BridgeLimits, ACallDroppedUnansweredIsRejected) {
    std::vector<std::pair<bool, Json>> answers;
    {
        Responder r([&](bool ok, const Json& v) { answers.emplace_back(ok, v); });
        std::thread([copy = r] {}).join();  // a worker's copy goes first
        EXPECT_TRUE(answers.empty());
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(false, Json(Responder::kUnansweredText)));
    {
        Responder r([&](bool ok, const Json& v) { answers.emplace_back(ok, v); });
        // Once resolved, leaving the block must not add the unanswered rejection as a second
        // entry.
        r.resolve(7);
    }
    ASSERT_EQ(answers.size(), 2u) << "an answered call is answered once";
    EXPECT_EQ(answers[1], std::make_pair(true, Json(7)));
}

}  // namespace
}  // namespace orvik
