#include "webview_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>

#include "asset_scheme.hpp"
#include "bridge.hpp"

namespace orvik {
namespace {

constexpr int kResizeMargin = 5;

bool is_app_origin(const QUrl& url) {
    return url.scheme() == QLatin1String(kAppScheme) && url.host() == QLatin1String(kAppHost);
}

class GuardedPage : public QWebEnginePage {
  public:
    GuardedPage(QWebEngineProfile& profile, NavigationPolicy policy, QObject* parent)
        : QWebEnginePage(&profile, parent), policy_(std::move(policy)) {
        // A new-window request never makes a second web view: the policy decides
        // and, for outside web addresses, hands them to the default browser.
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) { policy_(request.requestedUrl()); });
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    // The microphone is the one device the app's own pages may use.
                    const bool grant = is_app_origin(origin) && feature == MediaAudioCapture;
                    setFeaturePermission(origin, feature,
                                         grant ? PermissionGrantedByUser : PermissionDeniedByUser);
                });
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        return policy_(url);
    }

    // The program writes no log, and page messages can hold phone numbers:
    // only a debug build shows them.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
#if defined(ORVIK_FORWARD_PAGE_CONSOLE)
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
#else
        Q_UNUSED(level);
        Q_UNUSED(message);
        Q_UNUSED(line);
        Q_UNUSED(source);
#endif
    }

  private:
    NavigationPolicy policy_;
};

}  // namespace

WebviewWindow::WebviewWindow(App& app, const WindowConfig& config, QWebEngineProfile& profile,
                             NavigationPolicy policy, const QString& page_script)
    : app_(app), label_(config.label), policy_(std::move(policy)) {
    setWindowTitle(QString::fromStdString(config.title));
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!config.decorations) setWindowFlag(Qt::FramelessWindowHint, true);
    setMinimumSize(config.min_inner_size);
    if (!config.resizable) setFixedSize(config.inner_size);
    resize(config.inner_size);
    if (config.centered) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), config.inner_size);
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    layout->addWidget(view_);
    auto* page = new GuardedPage(profile, policy_, view_);
    view_->setPage(page);

    bridge_ = new Bridge(app, *this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("orvik"), bridge_);
    page->setWebChannel(channel_, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("orvik-bridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(page_script);
    page->scripts().insert(script);

    qApp->installEventFilter(this);
    page->setUrl(QUrl(QStringLiteral("orvik://localhost/") + QString::fromStdString(config.page)));
}

WebviewWindow::~WebviewWindow() { qApp->removeEventFilter(this); }

QWebEnginePage& WebviewWindow::page() const { return *view_->page(); }

namespace {
template <class F>
void on_main_thread(QObject* target, F&& f) {
    if (QThread::currentThread() == target->thread())
        f();
    else
        QMetaObject::invokeMethod(target, std::forward<F>(f), Qt::QueuedConnection);
}
}  // namespace

void WebviewWindow::show_window() {
    on_main_thread(this, [this] { show(); });
}

void WebviewWindow::unminimize() {
    on_main_thread(this, [this] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (isMinimized()) showNormal();
    });
}

void WebviewWindow::set_focus() {
    on_main_thread(this, [this] {
        raise();
        activateWindow();
        view_->setFocus();
    });
}

void WebviewWindow::hide_window() {
    on_main_thread(this, [this] { hide(); });
}
void WebviewWindow::minimize() {
    on_main_thread(this, [this] { showMinimized(); });
}

void WebviewWindow::start_dragging() {
    on_main_thread(this, [this] {
        if (QWindow* w = windowHandle()) w->startSystemMove();
    });
}

void WebviewWindow::toggle_maximize() {
    on_main_thread(this, [this] { isMaximized() ? showNormal() : showMaximized(); });
}

void WebviewWindow::closeEvent(QCloseEvent* event) {
    WindowEvent e{WindowEvent::Kind::CloseRequested};
    app_.on_window_event(*this, e);
    if (e.close_prevented)
        event->ignore();
    else
        event->accept();
}

bool WebviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // Without a system frame the window's own edges start a system resize.
    if (event->type() != QEvent::MouseButtonPress || !(windowFlags() & Qt::FramelessWindowHint))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!widget || widget->window() != this || mouse->button() != Qt::LeftButton) return false;
    if (isMaximized() || isFullScreen() || minimumSize() == maximumSize()) return false;
    const QPoint p = mapFromGlobal(mouse->globalPosition().toPoint());
    Qt::Edges edges;
    if (p.x() < kResizeMargin) edges |= Qt::LeftEdge;
    if (p.x() >= width() - kResizeMargin) edges |= Qt::RightEdge;
    if (p.y() < kResizeMargin) edges |= Qt::TopEdge;
    if (p.y() >= height() - kResizeMargin) edges |= Qt::BottomEdge;
    if (!edges || !windowHandle()) return false;
    return windowHandle()->startSystemResize(edges);
}

}  // namespace orvik
