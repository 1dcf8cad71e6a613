/*
 * Sends commands through command_dispatcher with a responder that records the reply, and runs the
 * default-handler functions against a scripted registry. Each dispatch reports two separate
 * things: whether the name was known, and what was answered. The fixture builds a new App for each
 * test, but dial_intake() is reached outside it and its pending link is shared with the command
 * under test, so that test empties the slot first.
 */
#include <gtest/gtest.h>

#include "app.hpp"
#include "default_handler_commands.hpp"
#include "dial_link.hpp"
#include "keychain.hpp"
#include "shell_handlers.hpp"

namespace orvik {
namespace {

// The answered flag tells a missing reply from a failed one, as ok is false in both.
struct Answer {
    bool answered = false;
    bool ok = false;
    Json value;
};

class Dispatcher : public ::testing::Test {
  protected:
    Dispatcher() : app_(AppBuilder().build(generated_context(EmbeddedAssets::compiled_in()))) {}

    // Returns a copy of the answer taken as soon as the dispatcher returns, so it suits commands
    // that reply during the call. A reply that came later would show here as answered == false.
    std::pair<bool, Answer> dispatch(const std::string& command, Json args = Json::object()) {
        // Shared with the responder's lambda, so the record stays alive for as long as any copy of
        // the responder does, even after this function has returned.
        auto answer = std::make_shared<Answer>();
        Invocation inv{command, std::move(args), Responder([answer](bool ok, const Json& v) {
                           *answer = {true, ok, v};
                       }),
                       "main"};
        const bool handled = command_dispatcher(*app_, inv);
        return {handled, *answer};
    }

    std::unique_ptr<App> app_;
};

TEST_F(Dispatcher, BadArgumentsAreRejectedWithTheBridgeText) {
    const std::vector<std::tuple<std::string, Json, std::string>> cases = {
        {"secret_get", Json::object(),
         "invalid args `key` for command `secret_get`: command secret_get missing required key "
         "key"},
        {"secret_get",
         {{"key", 5}},
         "invalid args `key` for command `secret_get`: invalid type: integer `5`, expected a "
         "string"},
        {"secret_set",
         {{"key", "k"}},
         "invalid args `value` for command `secret_set`: command secret_set missing required key "
         "value"},
        // key is read first: a bad key hides a bad value.
        {"secret_set",
         {{"value", 1}},
         "invalid args `key` for command `secret_set`: command secret_set missing required key "
         "key"},
        {"secret_delete",
         {{"key", nullptr}},
         "invalid args `key` for command `secret_delete`: invalid type: null, expected a string"},
        {"open_default_apps_settings", Json::object(), "unsupported"},
    };
    for (const auto& [command, args, text] : cases) {
        const auto [handled, answer] = dispatch(command, args);
        // A known command counts as handled even when its arguments are refused; the error travels
        // in the answer.
        EXPECT_TRUE(handled) << command;
        EXPECT_TRUE(answer.answered && !answer.ok) << command;
        EXPECT_EQ(answer.value, text) << command;
    }
}

// A page cannot fill the user's keyring: oversized items are refused before the keyring is asked.
TEST_F(Dispatcher, KeyringItemsHaveASaneSize) {
    // One byte over the limit, the smallest key that must be refused.
    const std::string long_key(kMaxSecretKeyBytes + 1, 'k');
    // The key is short and valid here, so the refusal can only come from the value. The next call
    // turns this round with a long key and a one-byte value.
    const auto big =
        dispatch("secret_set", {{"key", "k"}, {"value", std::string(kMaxSecretBytes + 1, 'v')}});
    EXPECT_TRUE(big.second.answered && !big.second.ok);
    EXPECT_EQ(big.second.value,
              "Platform secure storage failure: the secret is larger than 64 KiB");
    const auto named = dispatch("secret_set", {{"key", long_key}, {"value", "v"}});
    EXPECT_TRUE(named.second.answered && !named.second.ok);
    EXPECT_EQ(named.second.value,
              "Platform secure storage failure: the account name is longer than 1024 bytes");
    const auto removed = dispatch("secret_delete", {{"key", long_key}});
    EXPECT_TRUE(removed.second.answered && !removed.second.ok);
    // Reading answers null, as for any item the keyring cannot give.
    const auto read = dispatch("secret_get", {{"key", long_key}});
    // The oversized key gives a successful null here, while set and delete fail with it. A caller
    // reading a secret cannot tell this from an item that does not exist.
    EXPECT_TRUE(read.second.answered && read.second.ok);
    EXPECT_EQ(read.second.value, nullptr);
}

TEST_F(Dispatcher, NamesMatchExactly) {
    // Wrong case, a trailing blank, part of a real name and a plugin call: none is matched
    // loosely. For an unknown name the dispatcher must also leave the responder unused.
    for (const char* name : {"Secret_get", "secret_get ", "take_pending", "plugin:store|load"}) {
        const auto [handled, answer] = dispatch(name);
        EXPECT_FALSE(handled) << name;
        EXPECT_FALSE(answer.answered) << name;
    }
}

TEST_F(Dispatcher, TakePendingDialLinkEmptiesTheSlot) {
    // Drops any link still pending from earlier use of the shared intake, so the value taken below
    // is the one accepted next.
    dial_intake().take_pending();
    // Fatal on failure, because a refused link would leave the slot empty and the checks below
    // would say nothing about the command.
    ASSERT_TRUE(dial_intake().accept("tel:+15550109999"));
    EXPECT_EQ(dispatch("take_pending_dial_link").second.value, "tel:+15550109999");
    EXPECT_EQ(dispatch("take_pending_dial_link").second.value, nullptr);
}

// Stands in for the operating system's registry so the order and the stop at
// the first failure can be seen; the GIO suite covers the real registry.
class ScriptedRegistry : public DefaultHandler {
  public:
    // The result set() gives for a scheme; a scheme without an entry gets 0, which is success.
    std::map<std::string, std::int32_t> status;
    // Schemes in the order set() was asked for them, failed attempts included.
    std::vector<std::string> calls;
    // Only "tel" has a stored handler. For other schemes query() answers nullopt, even after a
    // successful set().
    std::optional<std::string> tel_handler;
    std::optional<std::string> query(std::string_view s) override {
        return s == "tel" ? tel_handler : std::nullopt;
    }
    std::int32_t set(std::string_view s, std::string_view id) override {
        // Recorded before the result is known, so the scheme that fails is in the list too.
        calls.emplace_back(s);
        // Looks with count() first, since operator[] alone would add an entry for each scheme
        // asked about.
        const auto st = status.count(std::string(s)) ? status[std::string(s)] : 0;
        if (st == 0 && s == "tel") tel_handler = std::string(id);
        return st;
    }
    std::string own_id() const override { return "com.korvanet.orvik.desktop"; }
    bool is_own(std::string_view id) const override { return id == own_id(); }
    // As Launch Services words it.
    std::string failure_text(std::string_view s, std::int32_t st) const override {
        return launch_services_failure_text(s, st);
    }
};

TEST(DefaultHandlerCommands, RegistersInOrderAndStopsAtTheFirstFailure) {
    ScriptedRegistry r;
    r.status["sip"] = -54;
    const auto out = make_default_dial_handler_answer(r);
    // The answer holds the error text on failure and a bool on success. std::get throws on the
    // other alternative, which also fails the test.
    EXPECT_EQ(std::get<std::string>(out), "LSSetDefaultHandlerForURLScheme(sip) failed: -54");
    // With -54 scripted for "sip", "tel" succeeds, "sip" fails and "sips" is never tried.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"tel", "sip"}));
    EXPECT_EQ(r.tel_handler, "com.korvanet.orvik.desktop");  // tel stays registered

    ScriptedRegistry fine;
    EXPECT_EQ(std::get<bool>(make_default_dial_handler_answer(fine)), true);
    EXPECT_EQ(fine.calls, (std::vector<std::string>{"tel", "sip", "sips"}));

    // the platform adapter decides whether the current handler is this program
    ScriptedRegistry other;
    other.tel_handler = "com.korvanet.orvik2.desktop";
    // Compared as text, so the key names, their order and the compact form are all checked.
    EXPECT_EQ(dial_handler_status_answer(other).dump(),
              R"({"platform":"linux","isDefault":false})");
    other.tel_handler = "com.korvanet.orvik.desktop";
    EXPECT_EQ(dial_handler_status_answer(other).dump(), R"({"platform":"linux","isDefault":true})");
}

}  // namespace
}  // namespace orvik
