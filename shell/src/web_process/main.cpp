// The web engine's child processes (its zygote and the renderers the zygote forks): Qt WebEngine's
// own entry point, after dropping the code pages the dynamic linker touched once to relocate the
// engine. The engine's library carries megabytes of relocation and symbol tables that nothing reads
// again; the zygote would keep them mapped for as long as the program runs.
#include <QCoreApplication>
#include <ctime>
#include <string>
#include <vector>

#include "code_pages.hpp"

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

int main(int argc, const char** argv) {
    // Before the sandbox closes /proc: afterwards the mappings can no longer be read.
    orvik::release_mapped_code_pages();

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
