// Process control: relaunch the program.
#pragma once

#include "plugin.hpp"

namespace orvik {

class ProcessPlugin : public Plugin {
  public:
    std::string_view name() const override { return "process"; }
    bool handle(App& app, const std::string& command, const Invocation& call) override;
};

}  // namespace orvik
