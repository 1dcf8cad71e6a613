/*
 * Covers how the engine's command-line flags, child process path and allocator limit are chosen
 * and passed through environment variables. The helpers are tested first with plain values and
 * temporary folders. The EngineStart tests then follow one order: set the user's variables,
 * construct EngineStart, which replaces or adds to them, and check that they return after
 * display_opened(), engine_switches_read() or the destructor. Environment variables belong to the
 * whole process, so these tests clear what they set before they end.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <filesystem>
#include <fstream>

#include "engine_switches.hpp"

namespace orvik {
namespace {

TEST(EngineSwitches, TheUsersFlagsFollowOursAndWinWhereBothSpeak) {
    // Our switches are a list, the user's a single string as it would stand in the environment
    // variable, and the result is again one string.
    struct Case {
        std::vector<std::string> ours;
        const char* user;
        const char* merged;
    };
    // For an ordinary switch the user's value replaces ours: "--a" stays and the limit of 1 gives
    // way to 3. A single dash names the same switch, so "-a" replaces "--a". Feature lists are
    // joined without duplicates, A,B and C,A giving A,B,C. A list left empty by the user's
    // opposite choice disappears with its switch.
    const std::vector<Case> cases = {
        {{"--no-unsandboxed-zygote"}, "", "--no-unsandboxed-zygote"},
        // What the tests give: fake media devices, loopback candidates.
        {{"--no-unsandboxed-zygote"},
         "--use-fake-device-for-media-stream  --allow-loopback-in-peer-connection",
         "--no-unsandboxed-zygote --use-fake-device-for-media-stream "
         "--allow-loopback-in-peer-connection"},
        {{"--renderer-process-limit=1", "--a"},
         "--renderer-process-limit=3",
         "--a --renderer-process-limit=3"},
        {{"--a"}, "-a", "-a"},
        {{"--disable-features=A,B"}, "--disable-features=C,A", "--disable-features=A,B,C"},
        // A feature the user turns on leaves our list of those turned off, and the other way round.
        {{"--disable-features=A,B"},
         "--enable-features=B",
         "--disable-features=A --enable-features=B"},
        {{"--disable-features=B"}, "--enable-features=B", "--enable-features=B"},
        {{"--enable-features=A", "--disable-features=B"},
         "--disable-features=A",
         "--disable-features=B,A"},
        // V8 reads its flags in order: the user's come last, and each once.
        {{"--js-flags=--lite-mode"},
         "--js-flags=--max-lazy",
         "--js-flags=\"--lite-mode --max-lazy\""},
        {{"--js-flags=--lite-mode"},
         "--js-flags=\"--lite-mode --stack-size=900\"",
         "--js-flags=\"--lite-mode --stack-size=900\""},
        {{},
         "--js-flags=\"--a --b\" --x \"\" https://example.test/",
         "--js-flags=\"--a --b\" --x https://example.test/"},
    };
    // The last case has none of our switches: the quoted value stays one argument, the empty
    // argument "" is dropped and the address, which is no switch, is kept.
    for (const auto& c : cases) EXPECT_EQ(merge_chromium_flags(c.ours, c.user), c.merged) << c.user;
}

TEST(EngineSwitches, AGpuIsARenderOrCardNode) {
    const auto dri = std::filesystem::temp_directory_path() / "orvik-dri-test";
    // The folder has a fixed name, so a run that was cut short may have left it behind, and the
    // first check needs it absent.
    std::filesystem::remove_all(dri);
    EXPECT_FALSE(gpu_device_present(dri)) << "no directory at all";
    std::filesystem::create_directories(dri / "by-path");
    EXPECT_FALSE(gpu_device_present(dri)) << "only the by-path links folder";
    for (const char* node : {"card0", "renderD128"}) {
        // The temporary stream closes at the end of the statement. An ordinary file is enough to
        // be found, so the name decides and not the kind of node.
        std::ofstream(dri / node).put('\n');
        EXPECT_TRUE(gpu_device_present(dri)) << node;
        // Removed so that "renderD128" has to be found without "card0" beside it.
        std::filesystem::remove(dri / node);
    }
    std::filesystem::remove_all(dri);
}

TEST(EngineSwitches, TheEnginesChildProcessIsOursWhereOneLiesBesideTheProgramOrInLibexec) {
    namespace fs = std::filesystem;
    const auto root = fs::temp_directory_path() / "orvik-web-process-test";
    struct Case {
        const char* helper;  // where a file of the name lies, relative to root (none when empty)
        fs::perms perms;
        bool directory;
        const char* found;  // what is found for root/bin/orvik-phone, relative to root
    };
    // Includes the execute bit, which is what separates it from plain below.
    const auto exec = fs::perms::owner_all;
    const auto plain = fs::perms::owner_read | fs::perms::owner_write;
    // The file must be executable, so the same path with plain permissions is not found. A
    // directory also carries the execute bit but is no file, and "lib" is not among the searched
    // places.
    const std::vector<Case> cases = {
        {"", exec, false, ""},
        {"bin/orvik-web-process", exec, false, "bin/orvik-web-process"},
        {"libexec/orvik-web-process", exec, false, "libexec/orvik-web-process"},
        {"bin/orvik-web-process", plain, false, ""},
        {"bin/orvik-web-process", exec, true, ""},
        {"lib/orvik-web-process", exec, false, ""},
    };
    for (const auto& c : cases) {
        // Rebuilt for each case, so a helper from the case before cannot be found again.
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        if (*c.helper != '\0') {
            const auto at = root / c.helper;
            // Needed for "libexec" and "lib", as only "bin" exists so far.
            fs::create_directories(at.parent_path());
            if (c.directory)
                fs::create_directory(at);
            else
                std::ofstream(at).put('\n');
            fs::permissions(at, c.perms);
        }
        // No file is created for the program itself: the search works from its path alone. The
        // result must already be in normal form, since a path still containing "bin/.." would
        // compare as different.
        const auto found = web_process_beside(root / "bin" / "orvik-phone");
        if (*c.found == '\0')
            EXPECT_FALSE(found) << c.helper;
        else
            EXPECT_EQ(found, (root / c.found).lexically_normal()) << c.helper;
    }
    EXPECT_FALSE(web_process_beside({})) << "no executable known";
    fs::remove_all(root);
}

TEST(EngineSwitches, TheUsersEnvironmentComesBackOnceTheEngineAndDisplayReadIt) {
    // Set before EngineStart is constructed, because that is when the user's values are read and
    // kept. The other two are cleared so that inherited values do not pass for the user's choice.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--mine");
    qunsetenv("QT_XCB_GL_INTEGRATION");
    qunsetenv("QTWEBENGINEPROCESS_PATH");
    // The build puts the engine's child process beside this test, as beside the program.
    const auto ours = web_process_beside(std::filesystem::read_symlink("/proc/self/exe"));
    {
        EngineStart start;
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString(),
                  merge_chromium_flags(engine_switches(), "--mine"));
        // qgetenv() gives an empty array for an unset variable, so the comparison with "" also
        // covers the case where no helper was found.
        EXPECT_EQ(qgetenv("QTWEBENGINEPROCESS_PATH").toStdString(), ours ? ours->string() : "");
        // The variable is set just when software rendering was chosen, so the test holds on
        // machines with and without a GPU.
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"), start.software_rendering());
        // The variable for the display connection is handed back here, before the engine has read
        // its switches.
        start.display_opened();
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
        // Takes no argument, yet it restores what the live EngineStart changed, so the two share
        // state and it has to be called while start exists.
        engine_switches_read();
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--mine");
        EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH"));
    }
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // A child process the user named stays theirs, before and after the engine read it.
    qputenv("QTWEBENGINEPROCESS_PATH", "/opt/theirs/QtWebEngineProcess");
    {
        EngineStart start;
        EXPECT_EQ(qgetenv("QTWEBENGINEPROCESS_PATH"), "/opt/theirs/QtWebEngineProcess");
        engine_switches_read();
        EXPECT_EQ(qgetenv("QTWEBENGINEPROCESS_PATH"), "/opt/theirs/QtWebEngineProcess");
    }
    qunsetenv("QTWEBENGINEPROCESS_PATH");
    {
        // Ended early (a start that fails before its first window): the destructor restores.
        const EngineStart start;
        // Neither hand-back call is made in this block, so the restoring is left to the
        // destructor.
        EXPECT_TRUE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"));
    }
    // The user had no value here, so restoring means removing the variable, not leaving it empty.
    EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
}

#if defined(Q_OS_LINUX)
TEST(EngineSwitches, TheEnginesProcessesStartWithOurArenaLimitUnlessTheUserChoseOne) {
    struct Case {
        const char* tunables;   // the user's GLIBC_TUNABLES, or null for unset
        const char* arena_max;  // the user's MALLOC_ARENA_MAX, or null for unset
        // What the engine's processes should see in MALLOC_ARENA_MAX, or null when it must be
        // unset.
        const char* for_engine;
    };
    // Without a limit of the user's, ours of 2 is set, and "glibc.malloc.check=3" is no limit. The
    // user's 6 in MALLOC_ARENA_MAX is kept. When the limit is in GLIBC_TUNABLES, MALLOC_ARENA_MAX
    // stays unset so that the two do not compete.
    const std::vector<Case> cases = {
        {nullptr, nullptr, "2"},
        {"glibc.malloc.check=3", nullptr, "2"},
        {nullptr, "6", "6"},
        {"glibc.malloc.arena_max=6", nullptr, nullptr},
    };
    // Null removes the variable, which differs from setting it to an empty string.
    const auto put = [](const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    // Whether MALLOC_ARENA_MAX is set is checked apart from its value, since qgetenv() gives the
    // same empty result for unset and empty.
    const auto expect_users = [](const Case& c, const char* when) {
        EXPECT_EQ(qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"), c.arena_max != nullptr) << when;
        if (c.arena_max) EXPECT_EQ(qgetenv("MALLOC_ARENA_MAX"), c.arena_max) << when;
        EXPECT_EQ(qgetenv("GLIBC_TUNABLES"), c.tunables ? c.tunables : "") << when;
    };
    for (const auto& c : cases) {
        put("GLIBC_TUNABLES", c.tunables);
        put("MALLOC_ARENA_MAX", c.arena_max);
        {
            EngineStart start;
            EXPECT_EQ(qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"), c.for_engine != nullptr);
            if (c.for_engine) EXPECT_EQ(qgetenv("MALLOC_ARENA_MAX"), c.for_engine);
            // The user's tunables stay untouched even while our limit is in force.
            EXPECT_EQ(qgetenv("GLIBC_TUNABLES"), c.tunables ? c.tunables : "");
            engine_switches_read();
            expect_users(c, "once the engine read it");
        }
        // Checked again once start is gone: the destructor runs after the values were handed back
        // and must not change them.
        expect_users(c, "after the end");
    }
    // The last case leaves an arena_max tunable behind, which would keep our limit from being set
    // in the block below.
    qunsetenv("GLIBC_TUNABLES");
    qunsetenv("MALLOC_ARENA_MAX");
    // Ended early (a start that fails before its first window): the destructor hands it back too.
    {
        const EngineStart start;
        EXPECT_TRUE(qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"));
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"));
}
#endif

}  // namespace
}  // namespace orvik
