/*
 * Checks that StartFiles hands out the bytes of a start page and of the files that page names,
 * once per path, and nothing for other paths. The expected bytes are read straight from the same
 * embedded asset table that StartFiles is given. paths_named_by, which picks local paths out of
 * HTML, is tested on its own with small snippets.
 */
#include <gtest/gtest.h>

#include "start_files.hpp"

namespace orvik {
namespace {

// The result of find is dereferenced unchecked, so the path has to be in the table.
QByteArray read(const EmbeddedAssets& assets, const std::string& path) {
    const std::string text = assets.read(*assets.find(path));
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

TEST(StartFiles, HandsOutThePageAndTheFilesItNamesByteExactOnce) {
    const auto assets = EmbeddedAssets::compiled_in();
    StartFiles files(assets, "/index.html");
    for (const std::string path : {"/index.html", "/_expo/static/js/web/entry-fixture.js"}) {
        const auto bytes = files.take(path);
        ASSERT_TRUE(bytes) << path;
        EXPECT_EQ(*bytes, read(assets, path)) << path;
        EXPECT_FALSE(files.take(path)) << path << " handed out twice";
    }
    // In the table but not named by the page, and not in the table at all: the caller reads them.
    EXPECT_FALSE(files.take("/_expo/static/js/web/other.js"));
    EXPECT_FALSE(files.take("/calls/index.html"));
    EXPECT_FALSE(files.take("/nope.js"));
}

TEST(StartFiles, APageMissingFromTheTableGivesNothingAndDoesNotWait) {
    const auto assets = EmbeddedAssets::compiled_in();
    StartFiles files(assets, "/missing.html");
    EXPECT_FALSE(files.take("/missing.html"));
    // The table does hold this script, but without a page to name it there is nothing to hand out.
    EXPECT_FALSE(files.take("/_expo/static/js/web/entry-fixture.js"));
}

TEST(StartFiles, PathsNamedByAPage) {
    struct Case {
        const char* html;
        std::vector<std::string> paths;
    };
    // Lists are compared in order, which need not be the page's: the second snippet names /f.woff2
    // first, yet /a.js leads. A repeated path is listed once, and a query or fragment is cut off,
    // so /a.js?v=2 gives /a.js.
    const Case cases[] = {
        {R"(<script src="/a.js" defer></script><link rel="preload" href="/f.woff2" />)",
         {"/a.js", "/f.woff2"}},
        {R"(<link href="/f.woff2"><script src="/a.js"></script>)", {"/a.js", "/f.woff2"}},
        {R"(<script src="/a.js"></script><script src="/a.js"></script>)", {"/a.js"}},
        {R"(<script src="/a.js?v=2"></script><a href="/b.html#top">b</a>)", {"/a.js", "/b.html"}},
        {R"(<script src="//cdn.example.test/x.js"></script><a href="https://x.test/">x</a>)", {}},
        {R"(<a href="mailto:help@example.test">m</a><img src="pixel.png"><a href="/">r</a>)", {}},
        {R"(<script src="/unterminated.js)", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(paths_named_by(c.html), c.paths) << c.html;
}

}  // namespace
}  // namespace orvik
