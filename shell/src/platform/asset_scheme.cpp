/*
 * Serves the app's own URL scheme from files embedded in the program. Once the scheme is
 * registered and the handler installed, requestStarted checks host and method, maps the path to an
 * embedded file, takes its bytes from the files decoded ahead or decodes them now, and replies.
 * HTML gets the content security policy written into it first.
 */
#include "asset_scheme.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "csp_meta.hpp"

namespace orvik {

void register_app_scheme() {
    QWebEngineUrlScheme scheme(kAppScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Keeps a reference to the assets, so they must outlive the handler.
AssetSchemeHandler::AssetSchemeHandler(const EmbeddedAssets& assets, std::string page_csp,
                                       const std::string& first_page)
    : assets_(assets),
      page_csp_(std::move(page_csp)),
      start_files_(first_page.empty() ? nullptr
                                      : std::make_unique<StartFiles>(assets, first_page)) {}

AssetSchemeHandler::~AssetSchemeHandler() = default;

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(kAppHost)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (job->requestMethod() != "GET" && job->requestMethod() != "HEAD") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // find(*path) is dereferenced below, so a resolved path must be one this lookup accepted.
    const auto path =
        resolve_request_path(url.path(QUrl::FullyEncoded).toStdString(),
                             [this](std::string_view p) { return assets_.find(p) != nullptr; });
    if (!path) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray body;
    // With no files decoded ahead, or none to take for this path, the file is decoded here.
    if (auto ready = start_files_ ? start_files_->take(*path) : std::nullopt) {
        body = std::move(*ready);
    } else {
        // A file that cannot be read fails this one request; the exception must not escape into
        // Qt's code.
        try {
            const std::string text = assets_.read(*assets_.find(*path));
            body = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        } catch (const std::exception&) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
    }
    const std::string type = content_type_for(*path);
    if (type == "text/html")
        body = QByteArray::fromStdString(inject_csp_meta(body.toStdString(), page_csp_));
    // The job owns the buffer, so the reply's device lives exactly as long as the request.
    auto* buffer = new QBuffer(job);
    buffer->setData(body);
    job->reply(QByteArray::fromStdString(type), buffer);
}

}  // namespace orvik
