/*
 * Tests that remove_kept_service_answers deletes the cache and the cookie files of a web profile
 * and leaves everything else in place. Each test lays out a profile in a temporary folder with
 * write, makes the call, and looks at what is left on disk.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "web_profile.hpp"

namespace orvik {
namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders first, because a stream does not and would fail without a
// word.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// What an earlier version left in the profile: the cache and cookies go, page storage stays.
TEST(WebProfile, WhatEarlierVersionsKeptOfTheServiceGoesOnce) {
    QTemporaryDir dir;
    const fs::path data = dir.path().toStdString();
    write(data / "webengine-cache/Cache/Cache_Data/f_000001", "{\"authPassword\":\"sip-1001\"}");
    write(data / "webengine-cache/Cache/Cache_Data/index", "index");
    write(data / "webengine/Cookies", "orvik_rt=rt_secret");
    write(data / "webengine/Cookies-journal", "");
    write(data / "webengine/Local Storage/leveldb/000003.log", "@orvik_preferences");
    write(data / ".window-state.json", "{}");
    remove_kept_service_answers(data);
    EXPECT_FALSE(fs::exists(data / "webengine-cache/Cache"));
    EXPECT_FALSE(fs::exists(data / "webengine/Cookies"));
    EXPECT_FALSE(fs::exists(data / "webengine/Cookies-journal"));
    EXPECT_TRUE(fs::exists(data / "webengine/Local Storage/leveldb/000003.log"));
    EXPECT_TRUE(fs::exists(data / ".window-state.json"));
    // Nothing there: nothing to do, and nothing fails.
    remove_kept_service_answers(data);
    remove_kept_service_answers(data / "missing");
}

TEST(WebProfile, ACacheThatIsALinkGoesWithoutWhatItNames) {
    QTemporaryDir dir;
    const fs::path data = dir.path().toStdString();
    write(data / "elsewhere/keep.txt", "the user's own");
    fs::create_directories(data / "webengine-cache");
    // Deleting through the link would empty a folder outside the cache, so only the link itself
    // may go.
    fs::create_directory_symlink(data / "elsewhere", data / "webengine-cache/Cache");
    remove_kept_service_answers(data);
    // symlink_status looks at the link and not at its target. A plain exists would follow it, and
    // would also report false for a link left behind with its target deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data / "webengine-cache/Cache")));
    EXPECT_TRUE(fs::exists(data / "elsewhere/keep.txt"));
}

}  // namespace
}  // namespace orvik
