// The orvik:// scheme: every page request answered from the embedded files.
#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <string>

#include "embedded_assets.hpp"

namespace orvik {

inline constexpr char kAppScheme[] = "orvik";
inline constexpr char kAppHost[] = "localhost";

// Must run before the QApplication exists.
void register_app_scheme();

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    AssetSchemeHandler(const EmbeddedAssets& assets, std::string page_csp);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    const EmbeddedAssets& assets_;
    std::string page_csp_;
};

}  // namespace orvik
