/*
 * Runs tables of inputs through the three stages of a dial link: normalize_dial_link checks one
 * string, DialIntake drops quick repeats and keeps one pending link, and parse_deep_link_payload
 * turns a JSON array into URLs. A std::nullopt in a table means the input is refused. The intake
 * takes its time from a callback into FakeClock, so the tests move time by hand and the clock has
 * to outlive the intake.
 */
#include <gtest/gtest.h>

#include "dial_link.hpp"

namespace orvik {
namespace {

struct NormalizeCase {
    std::string input;
    std::optional<std::string> expected;
};

TEST(DialLink, NormalizesAsTheIntakeRequires) {
    const std::string max_rest(252, '5');  // "tel:" + 252 = 256 bytes
    const std::vector<NormalizeCase> cases = {
        {" TEL:+1 (555) 010-2000 ", "tel:+1 (555) 010-2000"},
        {"Sips:2001", "sips:2001"},
        {"sip:alice@acme.test:5060", "sip:alice@acme.test:5060"},
        {"\xC2\xA0\xE3\x80\x80tel:1001\xE2\x80\xA8", "tel:1001"},  // Unicode blanks trimmed
        {"tel:" + max_rest, "tel:" + max_rest},
        {"tel:" + max_rest + "5", std::nullopt},          // 257 bytes
        {"  tel:" + max_rest + "  ", "tel:" + max_rest},  // length counts after trimming
        {"tel:", std::nullopt},
        {":1001", std::nullopt},
        {"callto:1001", std::nullopt},
        {"tel1001", std::nullopt},
        {"", std::nullopt},
        {" \t\n ", std::nullopt},
        {"tel:10\t01", std::nullopt},
        {"tel:10\n01", std::nullopt},
        {"tel:10\x7f"
         "01",
         std::nullopt},
        {"tel:10\xC2\x85"
         "01",
         std::nullopt},  // U+0085 inside the rest
        {"tel:1 0:0 1", "tel:1 0:0 1"},
        {"t\xC3\x89l:1001", std::nullopt},  // only ASCII letters are lower-cased
        {"sip:caf\xC3\xA9@acme.test", "sip:caf\xC3\xA9@acme.test"},
        // Bytes that are not UTF-8 never become a link (it is serialised as text).
        {"tel:1001\xFF", std::nullopt},
        {"tel:10\xC3"
         "01",
         std::nullopt},                          // a lead byte without its tail
        {"tel:1001\xED\xA0\x80", std::nullopt},  // an encoded surrogate
        {"tel:1001\xC0\xAF", std::nullopt},      // an overlong form
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_dial_link(c.input), c.expected) << c.input;
}

class FakeClock {
  public:
    // Starts at 100 s, so at(0) is a reading well above the clock's zero.
    std::chrono::nanoseconds now{std::chrono::seconds(100)};
    DialIntake::Clock fn() {
        // Captures this and reads now on each call, so a later at() is seen by an intake built
        // earlier. The FakeClock must not be moved or destroyed while the callback is in use.
        return [this] { return now; };
    }
    // Sets an absolute offset from the 100 s start, not a step: at(1.4) gives 101.4 s whatever
    // came before. Going back is allowed, as in the scenario that runs from 5 to 4.
    void at(double seconds) {
        now = std::chrono::seconds(100) +
              std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9));
    }
};

TEST(DialLink, RepeatWindowOnTheMonotonicClock) {
    struct Step {
        double at;
        std::string link;
        bool accepted;
    };
    // The window is 1.5 s with its end open: a repeat at 1.4 is dropped, one at 1.5 passes. In the
    // fourth scenario the repeat at 1.6 is only 0.6 s after the dropped one but 1.6 s after the
    // accepted one, so it passes.
    const std::vector<std::vector<Step>> scenarios = {
        {{0, "tel:1", true}, {1.4, "tel:1", false}},
        {{0, "tel:1", true}, {1.5, "tel:1", true}},
        {{0, "tel:1", true}, {0.1, "tel:2", true}},
        // The dropped repeat does not refresh the window.
        {{0, "tel:1", true}, {1.0, "tel:1", false}, {1.6, "tel:1", true}},
        // A clock reading before the stored one counts as no time elapsed.
        {{5, "tel:1", true}, {4, "tel:1", false}},
    };
    for (const auto& scenario : scenarios) {
        // A new clock and intake for each scenario, since the last accepted link would otherwise
        // carry over and "tel:1" could count as a repeat.
        FakeClock clock;
        DialIntake intake(clock.fn());
        for (const auto& step : scenario) {
            clock.at(step.at);
            EXPECT_EQ(intake.accept(step.link), step.accepted) << step.link << " at " << step.at;
        }
    }
}

TEST(DialLink, PendingSlotHoldsTheLatestUntilTaken) {
    FakeClock clock;
    DialIntake intake(clock.fn());
    EXPECT_EQ(intake.take_pending(), std::nullopt);
    intake.accept("tel:1");
    clock.at(0.2);
    // A different link is accepted inside the window and replaces "tel:1", which is then never
    // handed out.
    intake.accept("tel:2");
    EXPECT_EQ(intake.take_pending(), "tel:2");
    EXPECT_EQ(intake.take_pending(), std::nullopt);
}

TEST(DialLink, DeepLinkPayloadIsTakenWholeOrNotAtAll) {
    using Urls = std::optional<std::vector<std::string>>;
    // One element that is not a string or not a URL refuses the whole array, as does text after
    // the closing bracket other than blanks. "mailto:" comes through, so the parser does not limit
    // the scheme to the dialling ones.
    const std::vector<std::pair<std::string, Urls>> cases = {
        {R"(["tel:+15550102000"])", Urls{{"tel:+15550102000"}}},
        {R"(["mailto:a@b.test","TEL:1001","sip:1002"])",
         Urls{{"mailto:a@b.test", "tel:1001", "sip:1002"}}},
        {R"(["tel:1 0\u00e9"])", Urls{{"tel:1 0%C3%A9"}}},  // serialised: non-ASCII encoded
        {R"(["tel:10\t01"])", Urls{{"tel:1001"}}},          // tabs removed
        {R"(["tel:1001", "not a url"])", std::nullopt},
        {R"(["tel:1001", 5])", std::nullopt},
        {R"(["tel:1001"] x)", std::nullopt},
        {R"(["tel:1001"]   )", Urls{{"tel:1001"}}},
        {R"({"url":"tel:1001"})", std::nullopt},
        {R"(["https://"])", std::nullopt},
    };
    for (const auto& [payload, expected] : cases)
        EXPECT_EQ(parse_deep_link_payload(payload), expected) << payload;
}

}  // namespace
}  // namespace orvik
