// The orvik:// scheme: every page request answered from the embedded files.
#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <memory>
#include <string>

#include "embedded_assets.hpp"
#include "start_files.hpp"

namespace orvik {

inline constexpr char kAppScheme[] = "orvik";
inline constexpr char kAppHost[] = "localhost";

// Must run before the QApplication exists.
void register_app_scheme();

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    // `first_page` (a table path, or empty for none): the page whose files are decoded ahead.
    AssetSchemeHandler(const EmbeddedAssets& assets, std::string page_csp,
                       const std::string& first_page = {});
    ~AssetSchemeHandler() override;
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    const EmbeddedAssets& assets_;
    std::string page_csp_;
    std::unique_ptr<StartFiles> start_files_;
};

}  // namespace orvik
