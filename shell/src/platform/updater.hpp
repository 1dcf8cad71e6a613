// Update checks and installs. The manifest's endpoint and key are kept here;
// until the update flow lands every command answers "unsupported".
#pragma once

#include "plugin.hpp"

namespace orvik {

class UpdaterPlugin : public Plugin {
  public:
    std::string_view name() const override { return "updater"; }
    bool handle(App& app, const std::string& command, const Invocation& call) override;
};

}  // namespace orvik
