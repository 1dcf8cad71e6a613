// A top-level window holding one web view of the app's pages.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "app.hpp"

class QWebEngineView;
class QWebEnginePage;
class QWebChannel;

namespace orvik {

class Bridge;

class WebviewWindow : public QWidget {
    Q_OBJECT
  public:
    WebviewWindow(App& app, const WindowConfig& config, QWebEngineProfile& profile,
                  NavigationPolicy policy, const QString& page_script);
    ~WebviewWindow() override;

    const std::string& label() const { return label_; }
    QWebEnginePage& page() const;
    Bridge& bridge() const { return *bridge_; }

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
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    App& app_;
    std::string label_;
    NavigationPolicy policy_;
    QWebEngineView* view_;  // child widget, owned by this window
    QWebChannel* channel_;  // owned by this window
    Bridge* bridge_;        // owned by this window
};

}  // namespace orvik
