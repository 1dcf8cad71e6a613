#include "process.hpp"

#include <QCoreApplication>
#include <QProcess>

#include "app.hpp"
#include "single_instance.hpp"

namespace orvik {

bool ProcessPlugin::handle(App& app, const std::string& command, const Invocation& call) {
    if (command != "restart") return false;
    // The new process must not find this one's guard and hand itself over.
    if (auto* guard = app.plugin_as<SingleInstancePlugin>("single-instance")) guard->release();
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {})) {
        if (auto* guard = app.plugin_as<SingleInstancePlugin>("single-instance"))
            guard->listen_again();
        call.responder.reject("failed to relaunch the program");
        return true;
    }
    call.responder.resolve(nullptr);
    app.exit(0);
    return true;
}

}  // namespace orvik
