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

AssetSchemeHandler::AssetSchemeHandler(const EmbeddedAssets& assets, std::string page_csp)
    : assets_(assets), page_csp_(std::move(page_csp)) {}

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
    const auto path =
        resolve_request_path(url.path(QUrl::FullyEncoded).toStdString(),
                             [this](std::string_view p) { return assets_.find(p) != nullptr; });
    if (!path) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    std::string body;
    try {
        body = assets_.read(*assets_.find(*path));
    } catch (const std::exception&) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    const std::string type = content_type_for(*path);
    if (type == "text/html") body = inject_csp_meta(body, page_csp_);
    // The job owns the buffer, so the reply's device lives exactly as long as the request.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    job->reply(QByteArray::fromStdString(type), buffer);
}

}  // namespace orvik
