#include "renderer_release.hpp"

#include <string>

#include "web_process_signal.hpp"

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#endif

namespace orvik {
namespace {

bool is_separator(char c) { return c == '\0' || c == ' '; }

}  // namespace

bool is_renderer_of(std::string_view cmdline, const std::filesystem::path& web_process) {
    const std::string program = web_process.string();
    if (program.empty() || cmdline.size() <= program.size() ||
        cmdline.substr(0, program.size()) != program || !is_separator(cmdline[program.size()]))
        return false;
    constexpr std::string_view kType = "--type=renderer";
    for (auto at = cmdline.find(kType, program.size()); at != std::string_view::npos;
         at = cmdline.find(kType, at + 1)) {
        const auto end = at + kType.size();
        if (is_separator(cmdline[at - 1]) && (end == cmdline.size() || is_separator(cmdline[end])))
            return true;
    }
    return false;
}

#if defined(__linux__)

bool tell_renderer_to_release_start_pages(long long pid, const std::filesystem::path& web_process) {
    if (pid <= 0) return false;
    // Held from here on, the number names this one process, whatever happens to it: what is read
    // below is that process's (or nothing, once it ended) and the signal reaches it or nothing.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (pidfd < 0) return false;
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string cmdline{std::istreambuf_iterator<char>(file), {}};
    const bool told =
        is_renderer_of(cmdline, web_process) &&
        syscall(SYS_pidfd_send_signal, pidfd, kReleaseStartPagesSignal, nullptr, 0) == 0;
    close(pidfd);
    return told;
}

#else

bool tell_renderer_to_release_start_pages(long long, const std::filesystem::path&) { return false; }

#endif

}  // namespace orvik
