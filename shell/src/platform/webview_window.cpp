/*
 * Builds a top-level window around one web view, connects its page to the native side and lets a
 * frameless window be moved and resized by hand. The constructor settles the window's size first,
 * then creates the view, page, bridge, channel and injected script, and sets the URL last, so the
 * page starts with its bridge in place. The window operations pass through on_main_thread. For
 * resizing, the layout's margins are the shared state: changeEvent sets them, edges_at reads them,
 * and the mouse handlers act on the edges it returns.
 */
#include "webview_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>

#include "app_page.hpp"
#include "bridge.hpp"
#include "startup_release.hpp"

namespace orvik {
namespace {

// The frameless window's own edge, outside the web view: presses there resize,
// presses on the page always reach the page.
constexpr int kResizeBorder = 4;
// Along an edge this far from a corner, a press takes both edges.
constexpr int kCornerReach = 16;

}  // namespace

WebviewWindow::WebviewWindow(const WindowConfig& config, QWebEngineProfile& profile,
                             NavigationPolicy policy, const QString& page_script, WindowHooks hooks)
    : on_event_(std::move(hooks.events)), label_(config.label), policy_(std::move(policy)) {
    setWindowTitle(QString::fromStdString(config.title));
    // An accepted close only hides the window; the object lives on until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!config.decorations) setWindowFlag(Qt::FramelessWindowHint, true);
    // A fixed-size window gets no border, so `around` is zero for it and setFixedSize below agrees
    // with the later resize.
    border_ = !config.decorations && config.resizable;
    const QMargins m = resize_border();
    const QSize around(m.left() + m.right(), m.top() + m.bottom());
    // Config sizes are the web view's: with the 4 pixel border, an inner size of 800x600 makes a
    // window of 808x608.
    setMinimumSize(config.min_inner_size + around);
    if (!config.resizable) setFixedSize(config.inner_size);
    resize(config.inner_size + around);
    if (config.centered) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), size());
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    // The border strip is this widget's own surface, so it needs its own fill. Without mouse
    // tracking, moves would arrive only while a button is held, and the cursor would not change on
    // hover.
    if (border_) {
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x3a, 0x3a, 0x3a));
        setPalette(p);
        setAutoFillBackground(true);
        setMouseTracking(true);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(m);
    view_ = new QWebEngineView(this);
    layout->addWidget(view_);
    // The `policy` argument was moved into policy_, so the member has to be passed here.
    auto* page = new AppPage(profile, policy_, view_);
    view_->setPage(page);

    bridge_ = new Bridge(*page, label_, std::move(hooks.calls), this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("orvik"), bridge_);
    // The channel and the script below must share a world, or the script could not see the
    // channel's transport.
    page->setWebChannel(channel_, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("orvik-bridge"));
    // Runs before the page's own scripts, which can then rely on what it sets up.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(page_script);
    page->scripts().insert(script);

    // Called before setUrl, while the first load is still to come.
    release_startup_memory_after_first_load(*page);
    page->setUrl(QUrl(QStringLiteral("orvik://localhost/") + QString::fromStdString(config.page)));
}

WebviewWindow::~WebviewWindow() = default;

QWebEnginePage& WebviewWindow::page() const { return *view_->page(); }

QSize WebviewWindow::inner_size() const { return view_->size(); }
QPoint WebviewWindow::inner_position() const { return view_->mapToGlobal(QPoint(0, 0)); }

// Stays the same while the window is maximised; only the layout's margins drop to zero then.
QMargins WebviewWindow::resize_border() const {
    return border_ ? QMargins(kResizeBorder, kResizeBorder, kResizeBorder, kResizeBorder)
                   : QMargins();
}

namespace {
// Runs f at once on the target's own thread, else queues it and returns before it has run. As the
// context object, the target also cancels a queued call if it is destroyed first.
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
        // Clears only the minimised bit, so a maximised window comes back maximised. The
        // showNormal fallback loses that state.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (isMinimized()) showNormal();
    });
}

void WebviewWindow::set_focus() {
    on_main_thread(this, [this] {
        raise();
        activateWindow();
        // Activating the window is not enough: the view needs the focus for keys to reach the
        // page.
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
        // The handle is null until the native window has been created.
        if (QWindow* w = windowHandle()) w->startSystemMove();
    });
}

void WebviewWindow::toggle_maximize() {
    on_main_thread(this, [this] { isMaximized() ? showNormal() : showMaximized(); });
}

void WebviewWindow::closeEvent(QCloseEvent* event) {
    // The handler runs synchronously and gets `e` by reference, so its prevent_close() is visible
    // below. With no handler the close goes ahead.
    WindowEvent e{WindowEvent::Kind::CloseRequested};
    if (on_event_) on_event_(*this, e);
    if (e.close_prevented)
        event->ignore();
    else
        event->accept();
}

void WebviewWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !layout()) return;
    // Maximised or full screen, the page fills the window: there is nothing to resize.
    layout()->setContentsMargins(isMaximized() || isFullScreen() ? QMargins() : resize_border());
}

// Takes window coordinates; zero margins give no edges. In an 808x608 window, (2, 300) is the left
// edge alone, while (2, 10) is also the top one, since 10 is within the 16 pixel corner reach.
Qt::Edges WebviewWindow::edges_at(QPoint p) const {
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    if (m.isNull()) return {};
    Qt::Edges edges;
    const bool left = p.x() < m.left(), right = p.x() >= width() - m.right();
    const bool top = p.y() < m.top(), bottom = p.y() >= height() - m.bottom();
    if (left || ((top || bottom) && p.x() < kCornerReach)) edges |= Qt::LeftEdge;
    if (right || ((top || bottom) && p.x() >= width() - kCornerReach)) edges |= Qt::RightEdge;
    if (top || ((left || right) && p.y() < kCornerReach)) edges |= Qt::TopEdge;
    if (bottom || ((left || right) && p.y() >= height() - kCornerReach)) edges |= Qt::BottomEdge;
    return edges;
}

void WebviewWindow::mousePressEvent(QMouseEvent* event) {
    const Qt::Edges edges = edges_at(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !edges) return QWidget::mousePressEvent(event);
    event->accept();
    // When the window system takes over the resize, resizing_ stays empty and the move handler
    // only sets cursors.
    if (windowHandle() && windowHandle()->startSystemResize(edges)) return;
    resizing_ = edges;
    press_global_ = event->globalPosition().toPoint();
    press_geometry_ = geometry();
}

void WebviewWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!resizing_) {
        const Qt::Edges e = edges_at(event->position().toPoint());
        const bool diagonal =
            (e & Qt::LeftEdge && e & Qt::TopEdge) || (e & Qt::RightEdge && e & Qt::BottomEdge);
        const bool anti =
            (e & Qt::RightEdge && e & Qt::TopEdge) || (e & Qt::LeftEdge && e & Qt::BottomEdge);
        if (diagonal)
            setCursor(Qt::SizeFDiagCursor);
        else if (anti)
            setCursor(Qt::SizeBDiagCursor);
        else if (e & (Qt::LeftEdge | Qt::RightEdge))
            setCursor(Qt::SizeHorCursor);
        else if (e)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return QWidget::mouseMoveEvent(event);
    }
    // Measured from the press, in global coordinates: local ones would shift as the left or top
    // edge moves the window.
    const QPoint d = event->globalPosition().toPoint() - press_global_;
    QRect g = press_geometry_;
    const QSize min = minimumSize();
    // The opposite edge stays put and the minimum size limits the drag. QRect::right() is left +
    // width - 1, hence the 1: with right at 907 and a minimum width of 408, left stops at 500.
    if (resizing_ & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + d.x(), g.right() - min.width() + 1));
    if (resizing_ & Qt::RightEdge)
        g.setRight(std::max(g.right() + d.x(), g.left() + min.width() - 1));
    if (resizing_ & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - min.height() + 1));
    if (resizing_ & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + d.y(), g.top() + min.height() - 1));
    setGeometry(g);
}

void WebviewWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (resizing_ && event->button() == Qt::LeftButton) {
        resizing_ = {};
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace orvik
