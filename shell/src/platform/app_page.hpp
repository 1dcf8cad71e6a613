// The page in a window's web view: where it may go (the window's navigation policy), the
// devices it may use and its console.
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
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;

  private:
    NavigationPolicy policy_;
};

}  // namespace orvik
