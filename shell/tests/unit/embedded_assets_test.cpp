/*
 * Checks the asset table built into the program against the files it was made from, and the rules
 * that turn a request path into a table path and a content type. The first two tests read the real
 * table from compiled_in(): a path leads through find() to an entry, and read() gives its
 * decompressed bytes. The others use a small hand-made table, a set of paths or plain names, so
 * they do not depend on what the build contains.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "embedded_assets.hpp"

namespace fs = std::filesystem;

namespace orvik {
namespace {

// Opened in binary mode so that no line ending is translated before the byte comparison. A file
// that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, EveryFileOfTheBuildRoundTripsByteExact) {
    const auto assets = EmbeddedAssets::compiled_in();
    const fs::path dist = ORVIK_FIXTURE_DIST;
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dist)) {
        if (!e.is_regular_file()) continue;
        ++files;
        // Builds the table's form of the path: relative to the build folder, with forward slashes
        // and a leading "/".
        const std::string path = "/" + fs::relative(e.path(), dist).generic_string();
        const auto* entry = assets.find(path);
        // Fatal, because the entry is dereferenced on the next line.
        ASSERT_NE(entry, nullptr) << path;
        EXPECT_EQ(assets.read(*entry), slurp(e.path())) << path;
    }
    // Every file was found above, so an equal count means the table holds nothing beyond them.
    EXPECT_EQ(assets.size(), files);
    EXPECT_EQ(assets.find("/nope.js"), nullptr);
    EXPECT_EQ(assets.find("index.html"), nullptr);  // table paths start with "/"
}

TEST(EmbeddedAssets, ScriptHashesAreThoseOfTheDecompressedScripts) {
    // sodium_init() gives 1 when the library was already initialised and -1 on failure, so 0 and
    // above are both fine.
    ASSERT_GE(sodium_init(), 0);
    const auto assets = EmbeddedAssets::compiled_in();
    std::set<std::string> expected;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const std::string path = assets.at(i).path;
        // The length is tested first: size() - 3 would wrap round for a shorter path and substr()
        // would throw.
        if (path.size() < 3 || path.substr(path.size() - 3) != ".js") continue;
        const std::string data = assets.read(assets.at(i));
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()),
                           data.size());
        // A 32-byte digest takes 44 Base64 characters and a terminating zero, 45 in all.
        char b64[64];
        sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
        // The single quotes belong to the hash form used in a Content-Security-Policy.
        expected.insert(std::string("'sha256-") + b64 + "'");
    }
    // Compared as sets, so order does not count and scripts with equal content need only one hash.
    EXPECT_EQ(std::set<std::string>(assets.script_hashes().begin(), assets.script_hashes().end()),
              expected);
}

TEST(EmbeddedAssets, CorruptStreamIsAnErrorNotGarbage) {
    const unsigned char blob[] = {0xde, 0xad, 0xbe, 0xef, 0x00};
    const generated::AssetEntry entry{"/x.js", 5, 0, 4, 10};
    const std::uint32_t disp[] = {1};
    const std::int32_t slots[] = {0};
    // read() is handed the entry itself, so the lookup tables play no part in the expected
    // exception.
    EmbeddedAssets broken(&entry, 1, disp, 1, slots, 1, blob, {});
    EXPECT_THROW(broken.read(entry), std::runtime_error);
}

TEST(EmbeddedAssets, RequestPathsResolveToTheirFileOrThePage) {
    const std::set<std::string> table{"/index.html", "/calls/index.html", "/about.html",
                                      "/_expo/static/js/web/entry.js", "/assets/a b.png"};
    const auto exists = [&](std::string_view p) { return table.count(std::string(p)) > 0; };
    // An exact file wins, then a folder's index.html or the name with ".html", as with "/calls"
    // and "/about". "/calls/dialpad" matches none of these and gets the root page, not
    // "/calls/index.html". Percent escapes are decoded before the lookup.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/calls", "/calls/index.html"},
        {"/calls/", "/calls/index.html"},
        {"/about", "/about.html"},
        {"/calls/dialpad", "/index.html"},
        {"/calls/dialpad/", "/index.html"},
        {"/_expo/static/js/web/entry.js", "/_expo/static/js/web/entry.js"},
        {"/assets/a%20b.png", "/assets/a b.png"},
        // A missing path is a route, whatever its last segment looks like.
        {"/sms/alice@acme.com", "/index.html"},
        {"/contacts/report.pdf", "/index.html"},
        {"/_expo/static/js/web/missing.js", "/index.html"},
        {"/favicon.ico", "/index.html"},
        {"/conversation/+1.555", "/index.html"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(resolve_request_path(path, exists), expected) << path;
}

TEST(EmbeddedAssets, ContentTypesTheViewRelyOn) {
    // The extension is matched without regard to case, and a name without one gets the general
    // binary type.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/index.html", "text/html"},    {"/a.js", "text/javascript"},
        {"/s.MP3", "audio/mpeg"},        {"/f.ttf", "font/ttf"},
        {"/i.png", "image/png"},         {"/favicon.ico", "image/vnd.microsoft.icon"},
        {"/m.json", "application/json"}, {"/noext", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace orvik
