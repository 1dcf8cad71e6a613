/*
 * Runs the shell to its end and only then relaunches it if requested, when run_app's local objects
 * are already gone.
 */
#include "platform/process.hpp"
#include "shell_handlers.hpp"

int main(int argc, char** argv) {
    const int status = orvik::run_app(argc, argv);
    orvik::relaunch_if_requested();
    return status;
}
