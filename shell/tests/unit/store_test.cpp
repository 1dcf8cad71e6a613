#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "store.hpp"

namespace orvik {
namespace {

struct Answer {
    bool ok = false;
    Json value;
};

Answer call(StorePlugin& plugin, const std::string& command, Json args) {
    Answer a;
    Invocation inv{"plugin:store|" + command, std::move(args),
                   Responder([&a](bool ok, const Json& v) {
                       a = {ok, v};
                   }),
                   "main"};
    EXPECT_TRUE(plugin.handle_call(command, inv)) << command;
    EXPECT_TRUE(inv.responder.answered()) << command;
    return a;
}

std::string slurp(const std::string& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Store, NamesArePlainFileNamesOnly) {
    for (const char* ok : {"orvik-auth.json", "settings", ".hidden.json", "a b.json"})
        EXPECT_FALSE(store_name_problem(ok)) << ok;
    for (const char* bad :
         {"", ".", "..", "../x.json", "a/b.json", "/etc/passwd", "a\\b", "x..json", "sub/../../x"})
        EXPECT_TRUE(store_name_problem(bad)) << bad;
}

TEST(Store, CommandsRoundTripThroughAPrettyPrintedFile) {
    QTemporaryDir dir;
    StorePlugin plugin(dir.path().toStdString());
    const Answer loaded = call(plugin, "load",
                               {{"path", "orvik-auth.json"},
                                {"options", {{"defaults", {{"d", 1}}}, {"autoSave", false}}}});
    ASSERT_TRUE(loaded.ok) << loaded.value;
    const int rid = loaded.value.get<int>();
    EXPECT_EQ(call(plugin, "get", {{"rid", rid}, {"key", "d"}}).value, Json::parse("[1,true]"));
    EXPECT_TRUE(
        call(plugin, "set", {{"rid", rid}, {"key", "orvik_jwt_token"}, {"value", "abc"}}).ok);
    EXPECT_EQ(call(plugin, "get", {{"rid", rid}, {"key", "missing"}}).value,
              Json::parse("[null,false]"));
    EXPECT_EQ(call(plugin, "keys", {{"rid", rid}}).value,
              Json::parse(R"(["d","orvik_jwt_token"])"));
    EXPECT_EQ(call(plugin, "delete", {{"rid", rid}, {"key", "d"}}).value, true);
    EXPECT_EQ(call(plugin, "delete", {{"rid", rid}, {"key", "d"}}).value, false);
    EXPECT_EQ(call(plugin, "length", {{"rid", rid}}).value, 1);
    EXPECT_TRUE(call(plugin, "save", {{"rid", rid}}).ok);
    const std::string file = dir.path().toStdString() + "/orvik-auth.json";
    EXPECT_EQ(slurp(file), "{\n  \"orvik_jwt_token\": \"abc\"\n}");
    // The same name gives the same store; get_store finds it, an unknown name gives null.
    EXPECT_EQ(call(plugin, "load", {{"path", "orvik-auth.json"}}).value, rid);
    EXPECT_EQ(call(plugin, "get_store", {{"path", "orvik-auth.json"}}).value, rid);
    EXPECT_EQ(call(plugin, "get_store", {{"path", "other.json"}}).value, nullptr);
    EXPECT_TRUE(call(plugin, "reset", {{"rid", rid}}).ok);
    EXPECT_EQ(call(plugin, "entries", {{"rid", rid}}).value, Json::parse(R"([["d",1]])"));
    EXPECT_TRUE(call(plugin, "reload", {{"rid", rid}}).ok);
    EXPECT_EQ(call(plugin, "values", {{"rid", rid}}).value, Json::parse(R"(["abc"])"));
}

TEST(Store, RefusesPathsBadArgumentsAndCorruptFiles) {
    QTemporaryDir dir;
    StorePlugin plugin(dir.path().toStdString());
    const Answer escape = call(plugin, "load", {{"path", "../escape.json"}});
    EXPECT_FALSE(escape.ok);
    EXPECT_NE(escape.value.get<std::string>().find("invalid store path"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path().toStdString() + "/../escape.json"));

    EXPECT_EQ(call(plugin, "load", {}).value,
              "invalid args `path` for command `plugin:store|load`: command plugin:store|load "
              "missing required key path");
    EXPECT_EQ(call(plugin, "get", {{"rid", 99}, {"key", "k"}}).value, "resource id 99 is invalid");

    const std::string corrupt = dir.path().toStdString() + "/broken.json";
    std::ofstream(corrupt) << "{\"half\": ";
    const Answer broken = call(plugin, "load", {{"path", "broken.json"}});
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(slurp(corrupt), "{\"half\": ");  // never overwritten
}

}  // namespace
}  // namespace orvik
