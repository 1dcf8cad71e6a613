/*
 * Checks how state files are read, written and set aside, using real files in a temporary
 * directory that each file test makes for itself. Reading sorts a path into text, missing or
 * corrupt with a reason, and must leave a link's target alone. Writing and setting aside answer
 * with nothing on success and with a problem otherwise. The UTF-8 check behind one of the refusals
 * is also tested directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "state_file.hpp"

namespace fs = std::filesystem;

namespace orvik {
namespace {

// Reads the bytes as they are and follows symbolic links. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StateFile, EachKindOfFileIsReadOrRefusedAndKept) {
    QTemporaryDir dir;
    const fs::path d = dir.path().toStdString();
    std::ofstream(d / "notes.txt") << "the user's own text";
    // Each unnamed stream closes at the end of its statement, so the bytes are on file before
    // anything reads them.
    std::ofstream(d / "regular.json") << "{\"main\": {}}";
    std::ofstream(d / "empty.json");
    std::ofstream(d / "utf8.json") << "{\"name\": \"Ren\xC3\xA9 \xF0\x9F\x93\x9E\"}";
    std::ofstream(d / "latin1.json") << "{\"name\": \"Ren\xE9\"}";
    fs::create_symlink(d / "notes.txt", d / "link.json");
    fs::create_symlink(d / "nowhere", d / "dangling.json");
    // One byte over the limit is refused, while limit.json below, exactly at the limit, still has
    // to be read.
    std::ofstream(d / "large.json") << std::string(kMaxStateFileBytes + 1, ' ');
    std::ofstream(d / "limit.json") << std::string(kMaxStateFileBytes, ' ');
    fs::create_directory(d / "folder.json");
    // Nothing ever opens this pipe for writing, so a plain blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo((d / "fifo.json").c_str(), 0600), 0);
    using K = StateFileRead::Kind;
    struct Case {
        const char* name;
        K kind;
        const char* why;
    } cases[] = {
        {"regular.json", K::Text, ""},
        {"empty.json", K::Text, ""},
        {"utf8.json", K::Text, ""},
        {"limit.json", K::Text, ""},
        {"missing.json", K::Missing, ""},
        {"link.json", K::Corrupt, "is a symbolic link"},
        {"dangling.json", K::Corrupt, "is a symbolic link"},
        {"large.json", K::Corrupt, "is larger than 4 MiB"},
        {"latin1.json", K::Corrupt, "is not UTF-8 text"},
        {"folder.json", K::Corrupt, "is not a regular file"},
        {"fifo.json", K::Corrupt, "is not a regular file"},
    };
    for (const auto& c : cases) {
        const fs::path path = d / c.name;
        const StateFileRead r = read_state_file(path.string());
        EXPECT_EQ(r.kind, c.kind) << c.name << ": " << r.why;
        if (c.kind == K::Text) EXPECT_EQ(r.text, slurp(path)) << c.name;
        // The reason starts with the full path, so it can be shown as a sentence of its own.
        if (c.kind == K::Corrupt) EXPECT_EQ(r.why, path.string() + " " + c.why) << c.name;
    }
    EXPECT_EQ(slurp(d / "notes.txt"), "the user's own text");
}

TEST(StateFile, WritesReplaceTheLinkNeverItsTarget) {
    QTemporaryDir dir;
    const fs::path d = dir.path().toStdString();
    std::ofstream(d / "notes.txt") << "the user's own text";
    fs::create_symlink(d / "notes.txt", d / ".window-state.json");
    ASSERT_EQ(write_state_file((d / ".window-state.json").string(), "{}"), std::nullopt);
    EXPECT_FALSE(fs::is_symlink(d / ".window-state.json"));
    EXPECT_EQ(slurp(d / ".window-state.json"), "{}");
    EXPECT_EQ(slurp(d / "notes.txt"), "the user's own text");
    // Only the nine permission bits and the three special ones are compared: the file must end up
    // as 0600, whatever the target of the replaced link had.
    EXPECT_EQ(fs::status(d / ".window-state.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // More than could be read back is not written; what was there stays.
    const auto refused = write_state_file((d / ".window-state.json").string(),
                                          std::string(kMaxStateFileBytes + 1, ' '));
    EXPECT_EQ(refused, "it would be larger than 4 MiB");
    EXPECT_EQ(slurp(d / ".window-state.json"), "{}");
    // A folder in the way is not replaced.
    fs::create_directory(d / "folder.json");
    EXPECT_TRUE(write_state_file((d / "folder.json").string(), "{}"));
    EXPECT_TRUE(fs::is_directory(d / "folder.json"));
    // The three entries are notes.txt, .window-state.json and folder.json; a temporary file left
    // by either refused write would make it four.
    EXPECT_EQ(std::distance(fs::directory_iterator(d), {}), 3) << "no temporary file is left";

    // Set aside: the corrupt file keeps its bytes under another name.
    std::ofstream(d / "big.json") << "corrupt";
    EXPECT_EQ(set_state_file_aside((d / "big.json").string()), std::nullopt);
    EXPECT_EQ(slurp(d / "big.json.corrupt"), "corrupt");
    EXPECT_FALSE(fs::exists(d / "big.json"));
    // The first call moved the file away, so this one finds none, and that counts as success.
    EXPECT_EQ(set_state_file_aside((d / "big.json").string()), std::nullopt) << "none there";
}

TEST(StateFile, Utf8IsWellFormedOnly) {
    // Includes characters at the edges of the allowed ranges: the last one before the surrogates
    // and U+10FFFF, the highest there is.
    for (const char* ok : {"", "plain", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x93\x9E",
                           "\xF4\x8F\xBF\xBF", "\xED\x9F\xBF"})
        EXPECT_TRUE(is_utf8(ok)) << ok;
    // Lone continuation bytes, sequences cut short, overlong forms, a surrogate, values past
    // U+10FFFF and bytes that UTF-8 never uses.
    for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                            "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "a\xE2\x82"})
        EXPECT_FALSE(is_utf8(bad)) << bad;
}

}  // namespace
}  // namespace orvik
