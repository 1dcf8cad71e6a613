// Process control: relaunch the program. The relaunch happens once the event loop
// has ended and everything is torn down (window state and page storage written),
// by executing the program file anew in the same process.
#pragma once

#include "plugin.hpp"

namespace orvik {

class ProcessPlugin : public Plugin {
  public:
    std::string_view name() const override { return "process"; }
    void setup(App& app) override;
    bool handle(App& app, const std::string& command, const Invocation& call) override;
};

// Called by main() after the application has ended: runs the program file again
// when a relaunch was asked for; returns only when there was none or exec failed.
void relaunch_if_requested();

}  // namespace orvik
