// Our thin application framework over Qt: builder, plug-in registry, windows,
// command routing and events.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.hpp"
#include "context.hpp"
#include "navigation_request.hpp"
#include "plugin.hpp"
#include "window_config.hpp"

class QWebEngineProfile;
class QSystemTrayIcon;
class QMenu;

namespace orvik {

class WebviewWindow;
class AssetSchemeHandler;

enum class RunEvent { Ready, Reopen, ExitRequested, Exit };

class App : public QObject {
    Q_OBJECT
  public:
    using InvokeHandler = std::function<bool(App&, const Invocation&)>;
    using SetupHandler = std::function<std::optional<std::string>(App&)>;
    using WindowEventHandler = std::function<void(WebviewWindow&, WindowEvent&)>;
    using RunEventHandler = std::function<void(App&, RunEvent)>;
    using NativeListener = std::function<void(const std::string& payload)>;

    ~App() override;

    const Context& context() const { return context_; }
    Plugin* plugin(std::string_view name) const;
    template <class T>
    T* plugin_as(std::string_view name) const {
        return dynamic_cast<T*>(plugin(name));
    }

    // The one place windows are made; plug-ins see each new window.
    WebviewWindow& create_window(const WindowConfig& config, NavigationPolicy policy);
    WebviewWindow* window(const std::string& label) const;

    // Events to every web view's listeners, then to native listeners.
    void emit_event(const std::string& event, const Json& payload);
    void listen(const std::string& event, NativeListener listener);

    // Routes one call from a page of the window the call names: checks it, then the
    // program's handler or a plug-in.
    void invoke(const std::string& origin, Invocation call);

    void set_tray(std::unique_ptr<QSystemTrayIcon> tray, std::unique_ptr<QMenu> menu);
    QSystemTrayIcon* tray() const { return tray_.get(); }

    // Asks the event loop to end with a status.
    void exit(int status);
    // Runs the loop: setup when it is ready, plug-ins' exit work when it ends.
    int run(RunEventHandler on_run_event);

    void on_window_event(WebviewWindow& window, WindowEvent& event);

  private:
    friend class AppBuilder;
    explicit App(Context context);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Context context_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::unique_ptr<Plugin> core_;
    InvokeHandler invoke_handler_;
    SetupHandler setup_;
    WindowEventHandler window_event_handler_;
    RunEventHandler run_event_handler_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<AssetSchemeHandler> scheme_handler_;
    std::map<std::string, std::unique_ptr<WebviewWindow>> windows_;
    std::multimap<std::string, NativeListener> native_listeners_;
    std::unique_ptr<QMenu> tray_menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

class AppBuilder {
  public:
    AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
    AppBuilder& invoke_handler(App::InvokeHandler handler);
    AppBuilder& setup(App::SetupHandler handler);
    AppBuilder& on_window_event(App::WindowEventHandler handler);
    // Sets the plug-ins up in order. Throws std::runtime_error on failure and
    // EndProcess when a plug-in ends the process (a second start).
    std::unique_ptr<App> build(Context context);

  private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
    App::InvokeHandler invoke_handler_;
    App::SetupHandler setup_;
    App::WindowEventHandler window_event_handler_;
};

// The app data directory (created on demand), e.g. ~/.local/share/com.korvanet.orvik.
std::string app_data_dir();

}  // namespace orvik
