// System notifications with a title and a body.
#pragma once

#include "plugin.hpp"

namespace orvik {

class NotificationPlugin : public Plugin {
  public:
    std::string_view name() const override { return "notification"; }
    bool handle(App& app, const std::string& command, const Invocation& call) override;
    QStringList page_scripts() const override;
};

}  // namespace orvik
