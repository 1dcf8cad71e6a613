// A shell plug-in: set up while the application is built, answers its own
// "plugin:<name>|<command>" calls and may add scripts to the app's pages.
#pragma once

#include <QStringList>
#include <string>
#include <string_view>

#include "command.hpp"

class QWidget;

namespace orvik {

class App;

// Thrown by a plug-in's setup to end the process at once with a status
// (the single-instance guard does this in a second start).
struct EndProcess {
    int status;
};

class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    // Throws std::runtime_error when the plug-in cannot be set up.
    virtual void setup(App&) {}
    // False when the plug-in has no such command.
    virtual bool handle(App&, const std::string& /*command*/, const Invocation& /*call*/) {
        return false;
    }
    virtual void on_window_created(const std::string& /*label*/, QWidget& /*window*/) {}
    virtual void on_exit(App&) {}
    // Scripts run at document start in the app's own pages of window main.
    virtual QStringList page_scripts() const { return {}; }
};

// A script compiled into the executable's resources, as page_scripts() hands it over;
// an empty list when the resource is missing.
QStringList compiled_in_page_script(const QString& resource);

}  // namespace orvik
