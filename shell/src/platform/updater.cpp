#include "updater.hpp"

namespace orvik {

bool UpdaterPlugin::handle(App&, const std::string& command, const Invocation& call) {
    if (command != "check" && command != "download" && command != "install" &&
        command != "download_and_install")
        return false;
    call.responder.reject("unsupported");
    return true;
}

}  // namespace orvik
