/*
 * Drives StorePlugin the way a page does: a command name and JSON arguments go in, and an answer
 * comes back through a Responder. Loading a file name gives a resource id, and the later commands
 * name the store by that id. Changes live in memory until a save writes them to the plugin's
 * directory, which the tests inspect directly on disk. The refusals cover bad names, ids and
 * arguments, files reserved for the program, and files that are unusable or too large.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "event_wait.hpp"
#include "store.hpp"

namespace orvik {
namespace {

// What a command came back with: its result when ok is true, otherwise the error text.
struct Answer {
    bool ok = false;
    Json value;
};

// Sends one command and waits for its answer, which may arrive after handle_call has returned. The
// responder writes into the local variable by reference, so the wait has to come before the
// return. A function that returns a value cannot use ASSERT, so a failure here is recorded and the
// caller goes on with whatever answer there is.
Answer call(StorePlugin& plugin, const std::string& command, Json args) {
    Answer a;
    Invocation inv{"plugin:store|" + command, std::move(args),
                   Responder([&a](bool ok, const Json& v) {
                       a = {ok, v};
                   }),
                   "main"};
    EXPECT_TRUE(plugin.handle_call(command, inv)) << command;
    EXPECT_TRUE(testing::wait_until([&] { return inv.responder.answered(); })) << command;
    return a;
}

// A missing file reads as an empty string, so tests that need to tell the two apart check for
// existence as well.
std::string slurp(const std::string& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Store, NamesArePlainFileNamesOnly) {
    for (const char* ok : {"orvik-auth.json", "settings", ".hidden.json", "a b.json"})
        EXPECT_FALSE(store_name_problem(ok)) << ok;
    // Two dots are refused anywhere in the name, as in x..json, and a backslash is refused like a
    // slash. A single leading dot is fine.
    for (const char* bad :
         {"", ".", "..", "../x.json", "a/b.json", "/etc/passwd", "a\\b", "x..json", "sub/../../x"})
        EXPECT_TRUE(store_name_problem(bad)) << bad;
}

TEST(Store, CommandsRoundTripThroughAPrettyPrintedFile) {
    QTemporaryDir dir;
    StorePlugin plugin(dir.path().toStdString());
    // With autoSave off, the explicit save further down is what puts the data on disk.
    const Answer loaded = call(plugin, "load",
                               {{"path", "orvik-auth.json"},
                                {"options", {{"defaults", {{"d", 1}}}, {"autoSave", false}}}});
    ASSERT_TRUE(loaded.ok) << loaded.value;
    const int rid = loaded.value.get<int>();
    // The answer is a pair of the value and whether the key was found, so a missing key can be
    // told from a stored null.
    EXPECT_EQ(call(plugin, "get", {{"rid", rid}, {"key", "d"}}).value, Json::parse("[1,true]"));
    EXPECT_TRUE(
        call(plugin, "set", {{"rid", rid}, {"key", "orvik_jwt_token"}, {"value", "abc"}}).ok);
    EXPECT_EQ(call(plugin, "get", {{"rid", rid}, {"key", "missing"}}).value,
              Json::parse("[null,false]"));
    EXPECT_EQ(call(plugin, "keys", {{"rid", rid}}).value,
              Json::parse(R"(["d","orvik_jwt_token"])"));
    EXPECT_EQ(call(plugin, "delete", {{"rid", rid}, {"key", "d"}}).value, true);
    // Deleting tells whether the key was there, so the second call answers false without being an
    // error.
    EXPECT_EQ(call(plugin, "delete", {{"rid", rid}, {"key", "d"}}).value, false);
    EXPECT_EQ(call(plugin, "length", {{"rid", rid}}).value, 1);
    EXPECT_TRUE(call(plugin, "save", {{"rid", rid}}).ok);
    const std::string file = dir.path().toStdString() + "/orvik-auth.json";
    // The default d was deleted before the save, so only the token is written, indented by two
    // spaces and with no newline at the end.
    EXPECT_EQ(slurp(file), "{\n  \"orvik_jwt_token\": \"abc\"\n}");
    // The same name gives the same store; get_store finds it, an unknown name gives null.
    EXPECT_EQ(call(plugin, "load", {{"path", "orvik-auth.json"}}).value, rid);
    EXPECT_EQ(call(plugin, "get_store", {{"path", "orvik-auth.json"}}).value, rid);
    EXPECT_EQ(call(plugin, "get_store", {{"path", "other.json"}}).value, nullptr);
    // Resetting brings back the defaults given at the first load and drops the token, but only in
    // memory: the file still holds it.
    EXPECT_TRUE(call(plugin, "reset", {{"rid", rid}}).ok);
    EXPECT_EQ(call(plugin, "entries", {{"rid", rid}}).value, Json::parse(R"([["d",1]])"));
    // Reloading takes the file's contents as they are. The default d, present after the reset, is
    // gone again and not merged in.
    EXPECT_TRUE(call(plugin, "reload", {{"rid", rid}}).ok);
    EXPECT_EQ(call(plugin, "values", {{"rid", rid}}).value, Json::parse(R"(["abc"])"));
}

TEST(Store, RefusesPathsBadArgumentsAndCorruptFiles) {
    QTemporaryDir dir;
    StorePlugin plugin(dir.path().toStdString());
    const Answer escape = call(plugin, "load", {{"path", "../escape.json"}});
    EXPECT_FALSE(escape.ok);
    EXPECT_NE(escape.value.get<std::string>().find("invalid store path"), std::string::npos);
    // A refused name must not have created anything outside the plugin's directory either.
    EXPECT_FALSE(std::filesystem::exists(dir.path().toStdString() + "/../escape.json"));

    EXPECT_EQ(call(plugin, "load", {}).value,
              "invalid args `path` for command `plugin:store|load`: command plugin:store|load "
              "missing required key path");
    // This plugin has opened no store, so no id has been given out.
    EXPECT_EQ(call(plugin, "get", {{"rid", 99}, {"key", "k"}}).value, "resource id 99 is invalid");
}

// A page names stores by resource id and file name: neither reaches what it did not open.
TEST(Store, IdsAreReadWholeAndTheProgramsOwnFilesStayClosed) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::ofstream(d + "/.window-state.json") << "{\"main\": {}}";
    // The second argument lists the file names that pages may not open.
    StorePlugin plugin(d, {".window-state.json"});
    const Answer loaded = call(plugin, "load", {{"path", "orvik-auth.json"}});
    ASSERT_TRUE(loaded.ok) << loaded.value;
    // The ids tried below are built around this 1, so the test makes sense only if the first store
    // gets it.
    ASSERT_EQ(loaded.value, 1);
    // Each of these names store 1 only once narrowed or rounded.
    for (const char* rid : {"4294967297", "-4294967295", "18446744073709551617", "1.0", "\"1\""}) {
        // 4294967297 is 2^32 + 1 and -4294967295 is 1 - 2^32, so cut to 32 bits both become 1;
        // 18446744073709551617 is 2^64 + 1 and does the same at 64 bits. The last two are a
        // fraction type and a string.
        const Answer set =
            call(plugin, "set", {{"rid", Json::parse(rid)}, {"key", "k"}, {"value", 1}});
        EXPECT_FALSE(set.ok) << rid;
        const Answer closed = call(plugin, "length", {{"rid", Json::parse(rid)}});
        EXPECT_FALSE(closed.ok) << rid;
    }
    // Still empty, so none of the refused sets reached store 1.
    EXPECT_EQ(call(plugin, "keys", {{"rid", 1}}).value, Json::array());
    // The value is missing too, yet the answer is about the id, quoted in full and not narrowed.
    EXPECT_EQ(call(plugin, "set", {{"rid", Json::parse("4294967297")}, {"key", "k"}}).value,
              "resource id 4294967297 is invalid");

    // The window state is the program's: no page opens it, in any spelling.
    for (const char* name : {".window-state.json", ".Window-State.JSON"}) {
        // get_store must refuse as well: for an ordinary name that is not open it would answer
        // null.
        for (const char* command : {"load", "get_store"}) {
            const Answer a = call(plugin, command, {{"path", name}});
            EXPECT_FALSE(a.ok) << command << " " << name;
            EXPECT_EQ(a.value, "invalid store path \"" + std::string(name) +
                                   "\": the file belongs to the program");
        }
    }
    EXPECT_EQ(slurp(d + "/.window-state.json"), "{\"main\": {}}");
    // Only the whole name is reserved; a longer one that merely begins with it can be opened.
    EXPECT_TRUE(call(plugin, "load", {{"path", ".window-state.json.bak"}}).ok);
}

// What a store file can be: each unusable kind is refused with its reason and kept as it is.
TEST(Store, OnlyRegularFilesOfUtf8JsonWithinTheLimitAreRead) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::ofstream(d + "/notes.txt") << "the user's own text";
    std::ofstream(d + "/regular.json") << "{\"orvik_jwt_token\": \"abc\"}";
    std::ofstream(d + "/broken.json") << "{\"half\": ";
    std::ofstream(d + "/latin1.json") << "{\"name\": \"Ren\xE9\"}";
    std::filesystem::create_symlink(d + "/notes.txt", d + "/link.json");
    // Well-formed JSON of a little over 5 MiB, so its size is the only ground for refusing it.
    std::ofstream(d + "/large.json") << "{\"k\": \"" << std::string(5 * 1024 * 1024, 'x') << "\"}";
    std::filesystem::create_directory(d + "/folder.json");
    struct Case {
        const char* name;
        const char* why;  // nothing: read
    } cases[] = {
        {"regular.json", nullptr},
        {"missing.json", nullptr},
        {"broken.json", "does not hold a JSON object"},
        {"latin1.json", "is not UTF-8 text"},
        {"link.json", "is a symbolic link"},
        {"large.json", "is larger than 4 MiB"},
        {"folder.json", "is not a regular file"},
    };
    for (const auto& c : cases) {
        // A fresh plugin for each case, so no store opened earlier can answer for the file.
        StorePlugin plugin(d);
        const std::string path = d + "/" + c.name;
        // is_regular_file follows links, so for link.json the bytes compared are those of
        // notes.txt. The folder gives an empty string both times.
        const std::string before = std::filesystem::is_regular_file(path) ? slurp(path) : "";
        const Answer a = call(plugin, "load", {{"path", c.name}});
        if (!c.why) {
            EXPECT_TRUE(a.ok) << c.name << ": " << a.value;
            continue;
        }
        ASSERT_FALSE(a.ok) << c.name;
        EXPECT_NE(a.value.get<std::string>().find(c.why), std::string::npos) << a.value;
        EXPECT_EQ(std::filesystem::is_regular_file(path) ? slurp(path) : "", before) << c.name;
    }
    EXPECT_EQ(slurp(d + "/notes.txt"), "the user's own text");
}

TEST(Store, ASaveReplacesALinkItselfAndRefusesWhatCouldNotBeReadBack) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    StorePlugin plugin(d);
    // No such file exists yet, and a missing one loads without error. Were the load refused,
    // get<int> would throw on the error text and fail the test.
    const int rid = call(plugin, "load", {{"path", "orvik-auth.json"}}).value.get<int>();
    // Made a link after loading: the save puts a file of its own in the link's place.
    std::ofstream(d + "/notes.txt") << "the user's own text";
    // The link can only be made now, since loading through a link is refused.
    std::filesystem::create_symlink(d + "/notes.txt", d + "/orvik-auth.json");
    EXPECT_TRUE(call(plugin, "set", {{"rid", rid}, {"key", "k"}, {"value", "v"}}).ok);
    EXPECT_TRUE(call(plugin, "save", {{"rid", rid}}).ok);
    EXPECT_FALSE(std::filesystem::is_symlink(d + "/orvik-auth.json"));
    EXPECT_EQ(slurp(d + "/orvik-auth.json"), "{\n  \"k\": \"v\"\n}");
    EXPECT_EQ(slurp(d + "/notes.txt"), "the user's own text");
    EXPECT_EQ(
        std::filesystem::status(d + "/orvik-auth.json").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The limit does not apply to data in memory: setting 5 MiB succeeds, and only the save is
    // refused.
    EXPECT_TRUE(call(plugin, "set",
                     {{"rid", rid}, {"key", "big"}, {"value", std::string(5 * 1024 * 1024, 'x')}})
                    .ok);
    const Answer refused = call(plugin, "save", {{"rid", rid}});
    ASSERT_FALSE(refused.ok);
    EXPECT_NE(refused.value.get<std::string>().find("larger than 4 MiB"), std::string::npos)
        << refused.value;
    // The refused save leaves the file from the last good one whole, without the new key.
    EXPECT_EQ(slurp(d + "/orvik-auth.json"), "{\n  \"k\": \"v\"\n}");
    // The two entries are notes.txt and orvik-auth.json; a temporary file from either save would
    // add a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d), {}), 2) << "no leftovers";
}

}  // namespace
}  // namespace orvik
