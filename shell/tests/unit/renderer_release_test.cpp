#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "renderer_release.hpp"

namespace orvik {
namespace {

using namespace std::string_literals;

TEST(RendererRelease, OnlyARendererStartedFromTheProgramsOwnChildProcessIsTold) {
    const std::filesystem::path ours = "/opt/orvik/libexec/orvik-web-process";
    struct Case {
        std::string cmdline;
        bool renderer;
    };
    const std::vector<Case> cases = {
        // As the engine leaves it: its title rewritten into one line.
        {"/opt/orvik/libexec/orvik-web-process --type=renderer --lang=en-US", true},
        {"/opt/orvik/libexec/orvik-web-process --lang=en-US --type=renderer", true},
        // As started: words apart by NULs.
        {"/opt/orvik/libexec/orvik-web-process\0--type=renderer\0--lang=en-US\0"s, true},
        {"/opt/orvik/libexec/orvik-web-process --type=zygote", false},
        {"/opt/orvik/libexec/orvik-web-process --type=renderers", false},
        {"/opt/orvik/libexec/orvik-web-process --x--type=renderer", false},
        {"/opt/orvik/libexec/orvik-web-process", false},
        // The engine's own child process has no handler: the signal would do nothing there.
        {"/usr/lib/qt6/libexec/QtWebEngineProcess --type=renderer", false},
        {"/opt/orvik/libexec/orvik-web-process2 --type=renderer", false},
        {"/opt/orvik/libexec/orvik-web-proc --type=renderer", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_renderer_of(c.cmdline, ours), c.renderer) << c.cmdline;
    EXPECT_FALSE(is_renderer_of("--type=renderer", "")) << "no program of ours";
}

TEST(RendererRelease, TheSignalReachesARendererOfOursAndNoOtherProcess) {
    // A child that waits for the signal, started as a "renderer" of a program at a path of its
    // own, and the same one started from somewhere else.
    const auto sh = std::filesystem::path("/bin/sh");
    for (const bool ours : {true, false}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            dup2(ready[1], 3);
            execl("/bin/sh", ours ? "/bin/sh" : "/bin/other", "-c",
                  "trap 'exit 7' WINCH; echo >&3; while :; do sleep 0.05; done", "--type=renderer",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_EQ(tell_renderer_to_release_start_pages(child, sh), ours);
        if (!ours) kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (ours)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        // Ended and reaped: nothing is left to tell.
        EXPECT_FALSE(tell_renderer_to_release_start_pages(child, sh));
    }
    EXPECT_FALSE(tell_renderer_to_release_start_pages(0, sh));
    EXPECT_FALSE(tell_renderer_to_release_start_pages(-1, sh));
}

}  // namespace
}  // namespace orvik
