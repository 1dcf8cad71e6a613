// The web engine's child processes (its zygote and the renderers the zygote forks): Qt WebEngine's
// own entry point, after dropping the code pages the dynamic linker touched once to relocate the
// engine. The engine's library carries megabytes of relocation and symbol tables that nothing reads
// again; the zygote would keep them mapped for as long as the program runs. A renderer drops the
// code pages its page's start ran once when the program tells it the start is over
// (kReleaseStartPagesSignal).
#include <sys/mman.h>

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "code_pages.hpp"
#include "web_process_signal.hpp"

namespace QtWebEngineCore {
int processMain(int argc, const char** argv);
}

namespace sandbox {
struct tm* localtime_override(const time_t* timep);
struct tm* localtime_r_override(const time_t* timep, struct tm* result);
}  // namespace sandbox

// A sandboxed process cannot read the time zone database: the engine answers from the browser.
// The executable's own definitions win over the C library's for every library it loads.
extern "C" {
struct tm* localtime(const time_t* timep) noexcept {
    return sandbox::localtime_override(timep);
}
struct tm* localtime_r(const time_t* timep, struct tm* result) noexcept {
    return sandbox::localtime_r_override(timep, result);
}
}

namespace {

// Read before the sandbox closes /proc, when the mappings can still be read; never changed after.
std::vector<orvik::AddressRange> g_code_ranges;

// Only system calls: it runs in a signal handler.
void release_code_pages(int) {
    const int saved = errno;
    for (const auto& r : g_code_ranges)
        madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED);
    errno = saved;
}

}  // namespace

int main(int argc, const char** argv) {
    g_code_ranges = orvik::pinned_releasable_code_ranges();
    release_code_pages(0);
    struct sigaction action = {};
    action.sa_handler = release_code_pages;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(orvik::kReleaseStartPagesSignal, &action, nullptr);

    // The engine reads the application object's name; QCoreApplication may rewrite the words it
    // is given, so it gets copies and the engine the command line as it came.
    std::vector<std::string> words(argv, argv + argc);
    std::vector<char*> copies;
    for (auto& w : words) copies.push_back(w.data());
    copies.push_back(nullptr);
    int copied_argc = argc;
    const QCoreApplication application(copied_argc, copies.data());
    return QtWebEngineCore::processMain(argc, argv);
}
