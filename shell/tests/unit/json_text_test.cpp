/*
 * Checks the limits of JSON reading and writing: nesting beyond kMaxJsonDepth is refused, and
 * bytes that are not UTF-8 are replaced when text is written. Each rule is tried on the helper
 * functions first and then through their users, the store plugin, the app's events and
 * Store::save(). The store tests work in temporary folders and compare the file's bytes.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "app.hpp"
#include "event_wait.hpp"
#include "json_text.hpp"
#include "shell_handlers.hpp"
#include "store.hpp"

namespace orvik {
namespace {

// Gives depth opening and depth closing brackets, so nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(JsonText, NestingIsCappedOnRead) {
    // The limit itself is still accepted; one level more is refused.
    EXPECT_FALSE(parse_json_text(nested(kMaxJsonDepth)).is_discarded());
    EXPECT_TRUE(parse_json_text(nested(kMaxJsonDepth + 1)).is_discarded());
    // Brackets inside strings are text, not nesting.
    const std::string in_string = "{\"k\":\"" + std::string(10000, '[') + "\\\"\"}";
    // The escaped quote after the brackets does not end the string; the next one does.
    EXPECT_FALSE(parse_json_text(in_string).is_discarded());
}

TEST(JsonText, ADeeplyNestedStoreFileIsRefusedAndKept) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/orvik-auth.json";
    const std::string deep = "{\"orvik_jwt_token\":" + nested(1'000'000) + "}";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // plugin reads it.
    std::ofstream(path, std::ios::binary) << deep;
    {
        StorePlugin plugin(dir.path().toStdString());
        // Starts as true, so the check after the load can only pass if a failure was really
        // reported.
        bool ok = true;
        Json answer;
        Invocation load{"plugin:store|load",
                        {{"path", "orvik-auth.json"}},
                        Responder([&](bool o, const Json& v) { ok = o, answer = v; }),
                        "main"};
        ASSERT_TRUE(plugin.handle_call("load", load));
        // The load is answered later, from the event loop, so the test has to run the loop before
        // it looks at ok.
        ASSERT_TRUE(testing::wait_until([&] { return load.responder.answered(); }));
        EXPECT_FALSE(ok) << json_text(answer).substr(0, 200);
        // Like any corrupt store: later calls find no store to read or write.
        Invocation get{"plugin:store|get",
                       {{"rid", 1}, {"key", "orvik_jwt_token"}},
                       Responder([&](bool o, const Json& v) { ok = o, answer = v; }),
                       "main"};
        ASSERT_TRUE(plugin.handle_call("get", get));
        EXPECT_FALSE(ok);
    }
    // Compared after the plugin is destroyed, so a write made while it shuts down would show as
    // well.
    EXPECT_EQ(slurp(path), deep);
}

TEST(JsonText, IllFormedUtf8IsReplacedNeverThrown) {
    const Json bad = {{"link", "tel:1001\xFF"}, {"name", "caf\xC3"}};
    // The stray FF and the C3 cut off by the end of the text each become one U+FFFD, the bytes EF
    // BF BD.
    EXPECT_EQ(json_text(bad), "{\"link\":\"tel:1001\xEF\xBF\xBD\",\"name\":\"caf\xEF\xBF\xBD\"}");

    // Events to native listeners go through the same text.
    auto app = AppBuilder().build(generated_context(EmbeddedAssets::compiled_in()));
    std::string heard;
    app->listen("it", [&heard](const std::string& payload) { heard = payload; });
    app->emit_event("it", Json("\xFE"));
    EXPECT_EQ(heard, "\"\xEF\xBF\xBD\"");

    // A store holding such a text is still written.
    QTemporaryDir dir;
    Store store(dir.path().toStdString() + "/s.json", Json::object());
    // "(" cannot continue the sequence that C3 begins, so only C3 is replaced and the bracket
    // survives in the file.
    store.set("k", "\xC3(");
    EXPECT_NO_THROW(store.save());
    EXPECT_EQ(slurp(store.path()), "{\n  \"k\": \"\xEF\xBF\xBD(\"\n}");
}

}  // namespace
}  // namespace orvik
