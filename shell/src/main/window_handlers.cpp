/*
 * Turns window, run-loop and tray events into showing, hiding or ending the app. A close request
 * only hides the window, which the tray, a reopen or a second start can show again.
 */
#include "platform/webview_window.hpp"
#include "shell_handlers.hpp"

namespace orvik {

void show_main_window(App& app) {
    WebviewWindow* w = app.window("main");
    // Without a main window the request is dropped.
    if (!w) return;
    w->show_window();
    w->unminimize();
    w->set_focus();
}

void hide_on_close_request(WebviewWindow& window, WindowEvent& event) {
    if (event.kind != WindowEvent::Kind::CloseRequested) return;
    window.hide_window();
    // Without this the close would go ahead after the hiding, and show_main_window would have no
    // window to bring back.
    event.prevent_close();
}

void on_run_event(App& app, RunEvent event) {
    if (event == RunEvent::Reopen) show_main_window(app);
}

void on_tray_menu_event(App& app, const std::string& id) {
    if (id == "open")
        show_main_window(app);
    else if (id == "quit")
        app.exit(0);
}

void on_tray_icon_event(App& app, QSystemTrayIcon::ActivationReason reason) {
    // Other activations, such as the right click that opens the menu, must not raise the window.
    if (reason == QSystemTrayIcon::Trigger) show_main_window(app);
}

}  // namespace orvik
