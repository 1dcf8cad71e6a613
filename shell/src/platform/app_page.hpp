// The page in a window's web view: where it may go (the window's navigation policy), the
// devices it may use, its dialogs and its console.
#pragma once

#include <QWebEnginePage>

#include "navigation_request.hpp"

namespace orvik {

class AppPage : public QWebEnginePage {
    Q_OBJECT
  public:
    AppPage(QWebEngineProfile& profile, NavigationPolicy policy, QObject* parent);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    void javaScriptAlert(const QUrl& origin, const QString& text) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;

  private:
    QWidget* window_widget() const;
    NavigationPolicy policy_;
};

}  // namespace orvik
