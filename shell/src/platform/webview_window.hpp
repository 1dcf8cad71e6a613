// A top-level window holding one web view of the app's pages.
#pragma once

#include <QMargins>
#include <QWidget>
#include <functional>
#include <string>

#include "command.hpp"
#include "navigation_request.hpp"
#include "window_config.hpp"

class QWebEngineView;
class QWebEnginePage;
class QWebChannel;
class QWebEngineProfile;

namespace orvik {

class Bridge;
class WebviewWindow;

// What the window hands to its owner: its page's calls and its events (a close request).
struct WindowHooks {
    CallRoute calls;
    std::function<void(WebviewWindow&, WindowEvent&)> events;
};

class WebviewWindow : public QWidget {
    Q_OBJECT
  public:
    WebviewWindow(const WindowConfig& config, QWebEngineProfile& profile, NavigationPolicy policy,
                  const QString& page_script, WindowHooks hooks);
    ~WebviewWindow() override;

    const std::string& label() const { return label_; }
    QWebEnginePage& page() const;
    Bridge& bridge() const { return *bridge_; }

    // The web view's size; the window adds its resize border around it.
    QSize inner_size() const;
    QPoint inner_position() const;
    // The border around the web view while the window is neither maximised nor
    // full screen: a frameless window is resized from it.
    QMargins resize_border() const;

    // Window operations; each is queued to the main thread when asked from another.
    void show_window();
    void unminimize();
    void set_focus();
    void hide_window();
    void minimize();
    void start_dragging();
    void toggle_maximize();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Qt::Edges edges_at(QPoint p) const;
    std::function<void(WebviewWindow&, WindowEvent&)> on_event_;
    std::string label_;
    NavigationPolicy policy_;
    bool border_ = false;
    // A resize this window does itself where the window system offers none.
    Qt::Edges resizing_;
    QPoint press_global_;
    QRect press_geometry_;
    QWebEngineView* view_;  // child widget, owned by this window
    QWebChannel* channel_;  // owned by this window
    Bridge* bridge_;        // owned by this window
};

}  // namespace orvik
