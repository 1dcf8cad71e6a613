// Opening addresses with the system's default handler.
#pragma once

#include <QString>

#include "plugin.hpp"

namespace orvik {

// http, https, mailto and tel only. False when refused or the system failed.
bool open_with_default_handler(const QString& url);

// Its open-URL command refuses every address; its click script hands new-window
// link clicks to that command and leaves them to the engine, whose new-window
// request the navigation policy decides.
class OpenerPlugin : public Plugin {
  public:
    std::string_view name() const override { return "opener"; }
    bool handle(App& app, const std::string& command, const Invocation& call) override;
    QStringList page_scripts() const override;
};

}  // namespace orvik
