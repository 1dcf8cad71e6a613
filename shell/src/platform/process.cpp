/*
 * Restarts the program by executing its file again. The command checks that the file can be run,
 * sets a flag and asks the application to exit; relaunch_if_requested() then acts on the flag. It
 * relies on the path stored by setup().
 */
#include "process.hpp"

#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "app.hpp"

namespace orvik {
namespace {

std::string program_path;  // taken at setup, before an update renames a new file over it
bool relaunch_requested = false;

}  // namespace

void ProcessPlugin::setup(App&) {
    program_path = QCoreApplication::applicationFilePath().toStdString();
}

bool ProcessPlugin::handle(App& app, const std::string& command, const Invocation& call) {
    if (command != "restart") return false;
    if (program_path.empty() || ::access(program_path.c_str(), X_OK) != 0) {
        call.responder.reject("failed to relaunch the program");
        return true;
    }
    relaunch_requested = true;
    call.responder.resolve(nullptr);
    app.exit(0);
    return true;
}

void relaunch_if_requested() {
    if (!relaunch_requested) return;
    relaunch_requested = false;
    // Only the path is passed: the new run doesn't get this one's command-line arguments.
    char* const argv[] = {program_path.data(), nullptr};
    ::execv(program_path.c_str(), argv);
    std::cerr << "failed to relaunch " << program_path << ": " << std::strerror(errno) << "\n";
}

}  // namespace orvik
