// The program the desktop entry runs for a start and for every tel:, sip: and sips: link. When
// Orvik Phone already runs, the link goes to it over the single-instance socket; nothing else is
// loaded, so the hand-over costs a few milliseconds instead of the ~40 the full program spends
// loading the web engine's libraries before its own hand-over. When nothing runs (or the socket is
// stale), it becomes the program itself, which settles every other case (a start at the same
// instant, a stale socket).
#include <unistd.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "generated.hpp"
#include "installed_beside.hpp"
#include "single_instance.hpp"

namespace {

constexpr char kProgramName[] = "orvik-phone";

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    try {
        const QString socket = orvik::single_instance_socket_path(orvik::generated::kIdentifier);
        if (const auto handed = orvik::hand_over_if_running(socket, {args, QDir::currentPath()})) {
            if (handed->kind == orvik::StartClaim::Kind::HandedOver) return 0;
            if (handed->kind == orvik::StartClaim::Kind::Failed) {
                std::fprintf(stderr, "Orvik Phone did not take the link: %s\n",
                             handed->problem.c_str());
                return 101;
            }
            // Busy or ending: the program itself waits for it, and says so in a window.
        }
    } catch (const std::exception&) {
        // No private runtime directory: the program says so itself.
    }
    // The program beside this one (the build tree) or in the bin folder next to its libexec folder.
    const auto program = orvik::installed_beside(orvik::own_executable(), kProgramName, "bin");
    if (!program) {
        std::fprintf(stderr, "Orvik Phone cannot start: %s is not installed beside %s\n",
                     kProgramName, orvik::own_executable().c_str());
        return 101;
    }
    std::vector<char*> program_argv(argv, argv + argc);
    const std::string program_text = program->string();
    program_argv[0] = const_cast<char*>(program_text.c_str());
    program_argv.push_back(nullptr);
    ::execv(program_text.c_str(), program_argv.data());
    std::fprintf(stderr, "Orvik Phone cannot start: %s: %s\n", program_text.c_str(),
                 std::strerror(errno));
    return 101;
}
