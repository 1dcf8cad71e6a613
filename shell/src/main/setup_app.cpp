/*
 * Builds what the user sees and connects it to the handlers: the main window with its shortcuts,
 * the tray icon with its menu, and the sources of dial links. setup_app publishes the app handle
 * first, because navigation_guard reads it before opening the browser. It returns nothing on
 * success and the failure text otherwise.
 */
#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <atomic>

#include "navigation_guard.hpp"
#include "platform/deep_link.hpp"
#include "platform/webview_window.hpp"
#include "shell_handlers.hpp"

namespace orvik {
namespace {

// A plain pointer that owns nothing, null until setup_app runs; being atomic, it can be read from
// any thread.
std::atomic<App*> app_handle{nullptr};

WindowConfig main_window_config() {
    WindowConfig c;
    c.label = "main";
    c.page = "index.html";
    c.title = "Orvik Phone";
    c.inner_size = QSize(480, 880);
    c.min_inner_size = QSize(380, 640);
    c.centered = true;
    c.resizable = true;
    c.decorations = false;
    return c;
}

}  // namespace

App* global_app_handle() { return app_handle.load(); }

std::optional<std::string> setup_app(App& app) {
    App* expected = nullptr;
    // Stores the pointer only while the handle is still null, so a later call would not replace
    // the first app.
    app_handle.compare_exchange_strong(expected, &app);

    WebviewWindow& window = app.create_window(main_window_config(), navigation_guard);
    window.setWindowIcon(QIcon(QString::fromStdString(app.context().default_window_icon)));
    // Linux has no application menu: its Quit and Close Window are these shortcuts.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
    // The window is the parent of both shortcuts and deletes them with itself.
    QObject::connect(quit, &QShortcut::activated, &app, [&app] { app.exit(0); });
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &window);
    QObject::connect(close, &QShortcut::activated, &window, [&window] { window.close(); });

    // The tray icon does not take ownership of its context menu, so the menu is held here and
    // handed to the app together with the icon.
    auto menu = std::make_unique<QMenu>();
    for (const auto& [id, text] :
         {std::pair{"open", "Open Orvik Phone"}, std::pair{"quit", "Quit"}}) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::fromUtf8(id));
        // The id is copied into the handler, which outlives this loop.
        QObject::connect(action, &QAction::triggered, &app,
                         [&app, id = std::string(id)] { on_tray_menu_event(app, id); });
    }

    QIcon icon(QStringLiteral(":/orvik/icons/tray.png"));
    // QIcon reads a file lazily, so an undecodable image can give an icon that is not null; having
    // no sizes reveals it.
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return "the menu-bar icon image cannot be decoded";
    icon.setIsMask(true);  // a template image: the system tints it
    auto tray = std::make_unique<QSystemTrayIcon>(icon);
    tray->setToolTip(QStringLiteral("Orvik Phone"));
    tray->setContextMenu(menu.get());  // right click; a left click is a Trigger
    QObject::connect(tray.get(), &QSystemTrayIcon::activated, &app,
                     [&app](QSystemTrayIcon::ActivationReason r) { on_tray_icon_event(app, r); });
    tray->show();
    app.set_tray(std::move(tray), std::move(menu));

    // Listening starts before the current links are read, so a link arriving in between is not
    // lost. If both routes deliver the same one, the repeat window drops the second.
    app.listen(kDeepLinkEvent,
               [&app](const std::string& payload) { on_deep_link_event(app, payload); });
    if (auto* deep_links = app.plugin_as<DeepLinkPlugin>("deep-link"))
        if (auto links = deep_links->get_current()) handle_dial_urls(app, *links);
    return std::nullopt;
}

}  // namespace orvik
