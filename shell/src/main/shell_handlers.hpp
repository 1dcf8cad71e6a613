// The program's own handlers registered with the shell.
#pragma once

#include <QStringList>
#include <QSystemTrayIcon>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.hpp"

namespace orvik {

// Set once by setup_app, before the window exists; never cleared.
App* global_app_handle();

int run_app(int argc, char** argv);
std::optional<std::string> setup_app(App& app);

void show_main_window(App& app);
void hide_on_close_request(WebviewWindow& window, WindowEvent& event);
void on_run_event(App& app, RunEvent event);
void on_tray_menu_event(App& app, const std::string& id);
void on_tray_icon_event(App& app, QSystemTrayIcon::ActivationReason reason);

bool command_dispatcher(App& app, const Invocation& call);

// Dial-link intake.
void handle_dial_urls(App& app, const std::vector<std::string>& urls);
void on_deep_link_event(App& app, const std::string& payload);
void on_second_instance(App& app, const QStringList& args, const QString& cwd);
void emit_dial_link(App& app, const std::string& link);

Context generated_context(EmbeddedAssets assets);

}  // namespace orvik
