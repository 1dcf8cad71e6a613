/*
 * Ties plug-ins, windows, the web engine profile and the Qt event loop into one application
 * object. A page's call enters App::invoke, passes the access check, goes to a registered plug-in,
 * the built-in core or the program's handler, and is answered through the call's responder. Events
 * go the other way, from emit_event to every window's bridge and then to native listeners.
 * AppBuilder sets up the plug-ins before run starts the loop; the engine profile is made with the
 * first window and shared by later ones.
 */
#include "app.hpp"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWebEngineProfile>
#include <iostream>

#include "acl.hpp"
#include "asset_scheme.hpp"
#include "bridge.hpp"
#include "engine_switches.hpp"
#include "json_text.hpp"
#include "store.hpp"
#include "termination_signals.hpp"
#include "web_profile.hpp"
#include "webview_window.hpp"

namespace orvik {
namespace {

// The framework's own commands: app, event, window and resources.
class CorePlugin : public Plugin {
  public:
    std::string_view name() const override { return "core"; }

    // Returns true once the command is taken, which leaves the answer to the responder; false
    // makes App::invoke reject the call as not found. The command arrives without its prefix: for
    // "plugin:window|show" it is "window|show", split into group "window" and command "show".
    bool handle(App& app, const std::string& command, const Invocation& call) override {
        // Without a bar, find gives npos and npos + 1 wraps to 0, so group and command both hold
        // the whole text.
        const auto bar = command.find('|');
        const std::string group = command.substr(0, bar), cmd = command.substr(bar + 1);
        if (group == "app") return handle_app(app, cmd, call);
        if (group == "event") return handle_event(app, cmd, call);
        if (group == "window") return handle_window(app, cmd, call);
        if (group == "resources" && cmd == "close") {
            const auto it = call.args.find("rid");
            if (it == call.args.end() || !it->is_number_integer()) {
                call.responder.reject(
                    "invalid args `rid` for command `close`: command close missing required key "
                    "rid");
                return true;
            }
            // Only a missing or non-integer rid is rejected; with no store plug-in, or an id that
            // does not convert, the call still resolves with null.
            const auto rid = store_rid(*it);
            if (auto* store = app.plugin_as<StorePlugin>("store"); store && rid) store->close(*rid);
            call.responder.resolve(nullptr);
            return true;
        }
        return false;
    }

  private:
    static bool handle_app(App& app, const std::string& cmd, const Invocation& call) {
        const Context& c = app.context();
        if (cmd == "version")
            call.responder.resolve(c.version);
        else if (cmd == "name")
            call.responder.resolve(c.product_name);
        else if (cmd == "identifier")
            call.responder.resolve(c.identifier);
        else if (cmd == "framework_version")
            call.responder.resolve(qVersion());
        else
            return false;
        return true;
    }

    // No record of page listeners is kept here, because emit_event sends to every window's bridge;
    // listen only hands out a fresh number. A payload left out of emit becomes null.
    bool handle_event(App& app, const std::string& cmd, const Invocation& call) {
        if (cmd == "listen") {
            if (!string_arg(call, "event")) return true;
            call.responder.resolve(next_listener_id_++);
        } else if (cmd == "unlisten") {
            call.responder.resolve(nullptr);
        } else if (cmd == "emit" || cmd == "emit_to") {
            const auto event = string_arg(call, "event");
            if (!event) return true;
            const auto payload = call.args.find("payload");
            app.emit_event(*event, payload == call.args.end() ? Json(nullptr) : *payload);
            call.responder.resolve(nullptr);
        } else {
            return false;
        }
        return true;
    }

    static bool handle_window(App& app, const std::string& cmd, const Invocation& call) {
        WebviewWindow* w = app.window(call.window);
        if (!w) {
            call.responder.reject("window not found");
            return true;
        }
        // Qt measures in device-independent pixels, while the page is answered in physical ones:
        // at a scale of 1.5, a size of 800 by 600 is reported as 1200 by 900.
        const qreal scale = w->devicePixelRatioF();
        const auto size = [scale](QSize s) {
            return Json{{"width", qRound(s.width() * scale)},
                        {"height", qRound(s.height() * scale)}};
        };
        const auto pos = [scale](QPoint p) {
            return Json{{"x", qRound(p.x() * scale)}, {"y", qRound(p.y() * scale)}};
        };
        Json answer = nullptr;
        if (cmd == "show")
            w->show_window();
        else if (cmd == "unminimize")
            w->unminimize();
        else if (cmd == "set_focus")
            w->set_focus();
        else if (cmd == "minimize")
            w->minimize();
        else if (cmd == "close")
            w->close();  // a close request, which the program turns into hiding
        else if (cmd == "start_dragging")
            w->start_dragging();
        else if (cmd == "internal_toggle_maximize")
            w->toggle_maximize();
        else if (cmd == "is_visible")
            answer = w->isVisible();
        else if (cmd == "is_focused")
            answer = w->isActiveWindow();
        else if (cmd == "is_minimized")
            answer = w->isMinimized();
        else if (cmd == "is_maximized")
            answer = w->isMaximized();
        else if (cmd == "is_fullscreen")
            answer = w->isFullScreen();
        else if (cmd == "is_decorated")
            answer = !(w->windowFlags() & Qt::FramelessWindowHint);
        else if (cmd == "is_resizable")
            answer = w->minimumSize() != w->maximumSize();
        else if (cmd == "title")
            answer = w->windowTitle().toStdString();
        else if (cmd == "scale_factor")
            answer = scale;
        else if (cmd == "inner_size")
            answer = size(w->inner_size());
        else if (cmd == "outer_size")
            answer = size(w->frameGeometry().size());
        else if (cmd == "inner_position")
            answer = pos(w->inner_position());
        else if (cmd == "outer_position")
            answer = pos(w->frameGeometry().topLeft());
        else
            return false;
        call.responder.resolve(answer);
        return true;
    }

    int next_listener_id_ = 1;
};

}  // namespace

std::string app_data_dir() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir.toStdString();
}

// The core plug-in stays outside plugins_: plugin() cannot find it, and the setup, window and exit
// rounds pass it by.
App::App(Context context) : context_(std::move(context)), core_(std::make_unique<CorePlugin>()) {}

// The other members go in reverse order of declaration: the tray icon before its menu, the profile
// before the plug-ins, and the context last, so the assets the scheme handler refers to outlive
// it.
App::~App() {
    windows_.clear();  // pages go before the profile they belong to
    scheme_handler_.reset();
}

Plugin* App::plugin(std::string_view name) const {
    for (const auto& p : plugins_)
        if (p->name() == name) return p.get();
    return nullptr;
}

// The window is stored before the plug-ins hear of it, so window() already finds it from
// on_window_created. Reusing a label destroys the window stored under it, and the returned
// reference lasts only as long as the map entry.
WebviewWindow& App::create_window(const WindowConfig& config, NavigationPolicy policy) {
    if (!profile_) {
        // First, so that the first page's files are decoded while the engine starts.
        scheme_handler_ = std::make_unique<AssetSchemeHandler>(
            context_.assets, page_csp(context_.csp, context_.assets.script_hashes()),
            "/" + config.page);
        profile_ = make_app_profile(QString::fromStdString(app_data_dir()));
        engine_switches_read();
        profile_->installUrlSchemeHandler(kAppScheme, scheme_handler_.get());
    }
    QStringList scripts;
    for (const auto& p : plugins_) scripts += p->page_scripts();
    // The bridge is only for window main; other windows get plain pages.
    const QString script = config.label == acl::kMainWindow ? bridge_script(scripts) : QString();
    WindowHooks hooks{
        [this](const std::string& origin, Invocation call) { invoke(origin, std::move(call)); },
        [this](WebviewWindow& w, WindowEvent& event) { on_window_event(w, event); }};
    auto window = std::make_unique<WebviewWindow>(config, *profile_, std::move(policy), script,
                                                  std::move(hooks));
    WebviewWindow& ref = *window;
    windows_[config.label] = std::move(window);
    for (const auto& p : plugins_) p->on_window_created(config.label, ref);
    ref.show();
    return ref;
}

WebviewWindow* App::window(const std::string& label) const {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

// Serialises the payload once and hands the same text to pages and native listeners. Native
// listeners run at once on the caller's thread, in order of registration. One that adds another
// listener for the same event puts it at the end of the range being walked, so it is called in
// this pass too.
void App::emit_event(const std::string& event, const Json& payload) {
    const QString name = QString::fromStdString(event);
    const std::string text = json_text(payload);
    const QString json = QString::fromStdString(text);
    for (const auto& [label, w] : windows_) w->bridge().emit_to_page(name, json);
    const auto [begin, end] = native_listeners_.equal_range(event);
    for (auto it = begin; it != end; ++it) it->second(text);
}

void App::listen(const std::string& event, NativeListener listener) {
    native_listeners_.emplace(event, std::move(listener));
}

void App::invoke(const std::string& origin, Invocation call) {
    if (auto refusal = acl::check_call(call.command, call.window, origin)) {
        call.responder.reject(*refusal);
        return;
    }
    bool handled = false;
    if (call.command.rfind("plugin:", 0) == 0) {
        // Seven is the length of "plugin:". From "plugin:store|get" the plug-in name is "store"
        // and its command "get".
        const std::string rest = call.command.substr(7);
        const auto bar = rest.find('|');
        const std::string plugin_name = rest.substr(0, bar);
        // A name with no registered plug-in goes to the core with the whole rest, since there the
        // first part is the group, as in "event|listen".
        if (Plugin* p = plugin(plugin_name))
            handled = p->handle(*this, rest.substr(bar + 1), call);
        else
            handled = core_->handle(*this, rest, call);
    } else if (invoke_handler_) {
        handled = invoke_handler_(*this, call);
    }
    if (!handled) call.responder.reject("Command " + call.command + " not found");
}

// The icon is replaced first because it does not own its menu: the old icon is gone before the
// menu it points to is destroyed.
void App::set_tray(std::unique_ptr<QSystemTrayIcon> tray, std::unique_ptr<QMenu> menu) {
    tray_ = std::move(tray);
    tray_menu_ = std::move(menu);
}

void App::exit(int status) { QCoreApplication::exit(status); }

void App::on_window_event(WebviewWindow& window, WindowEvent& event) {
    if (window_event_handler_) window_event_handler_(window, event);
}

// Installed on the application object, so it sees events for all objects in the main thread;
// returning false lets each one go on to its receiver.
bool App::eventFilter(QObject*, QEvent* event) {
#if defined(Q_OS_MACOS)
    // A click on the Dock icon while the program runs activates the application.
    if (event->type() == QEvent::ApplicationActivate && run_event_handler_)
        run_event_handler_(*this, RunEvent::Reopen);
#else
    Q_UNUSED(event);
#endif
    return false;
}

int App::run(RunEventHandler on_run_event) {
    run_event_handler_ = std::move(on_run_event);
    qApp->installEventFilter(this);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (run_event_handler_) run_event_handler_(*this, RunEvent::Exit);
        for (const auto& p : plugins_) p->on_exit(*this);
    });
    // A zero timer fires once the loop is running. Setup therefore runs inside the loop, where
    // exit(101) takes effect and 101 becomes the value run returns; called before exec, it would
    // be ignored.
    QTimer::singleShot(0, this, [this] {
        if (run_event_handler_) run_event_handler_(*this, RunEvent::Ready);
        if (setup_) {
            if (auto failure = setup_(*this)) {
                std::cerr << "error while running the setup routine: " << *failure << "\n";
                QCoreApplication::exit(101);
            }
        }
    });
    // A named local, so that it lives until exec returns.
    const TerminationSignals orderly_termination;
    return QApplication::exec();
}

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}
AppBuilder& AppBuilder::invoke_handler(App::InvokeHandler handler) {
    invoke_handler_ = std::move(handler);
    return *this;
}
AppBuilder& AppBuilder::setup(App::SetupHandler handler) {
    setup_ = std::move(handler);
    return *this;
}
AppBuilder& AppBuilder::on_window_event(App::WindowEventHandler handler) {
    window_event_handler_ = std::move(handler);
    return *this;
}

// Moves everything out of the builder, so it serves for one App. All plug-ins are in place before
// the first setup, so one can look up another by name, though a later one is not yet set up. If a
// setup throws, the unique_ptr destroys the App.
std::unique_ptr<App> AppBuilder::build(Context context) {
    std::unique_ptr<App> app(new App(std::move(context)));
    app->invoke_handler_ = std::move(invoke_handler_);
    app->setup_ = std::move(setup_);
    app->window_event_handler_ = std::move(window_event_handler_);
    app->plugins_ = std::move(plugins_);
    for (const auto& p : app->plugins_) p->setup(*app);
    return app;
}

}  // namespace orvik
