/*
 * Carries calls from a page to the native side, and answers and events back, as JSON text. invoke
 * admits or refuses a call, hands an admitted one to the route with a responder, and sends the
 * result back through the answered signal. bridge_script builds the page's half with the same
 * limits.
 */
#include "bridge.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QWebEnginePage>

#include "json_text.hpp"

namespace orvik {
namespace {

std::string origin_of(const QUrl& url) {
    if (url.scheme().isEmpty() || url.host().isEmpty()) return "null";
    std::string origin = url.scheme().toStdString() + "://" + url.host().toStdString();
    if (url.port() != -1) origin += ":" + std::to_string(url.port());
    return origin;
}

}  // namespace

Bridge::Bridge(const QWebEnginePage& page, std::string window_label, CallRoute route,
               QObject* parent)
    : QObject(parent),
      page_(page),
      window_label_(std::move(window_label)),
      route_(std::move(route)) {}

void Bridge::invoke(int call_id, const QString& command, const QString& args_json) {
    // Sizes first: a long text is refused before anything copies or parses it.
    if (auto refusal = in_flight_.admit(command.left(kMaxArgumentChars).toStdString(),
                                        std::size_t(command.size()) + args_json.size())) {
        emit answered(call_id, false, QString::fromStdString(json_text(*refusal)));
        return;
    }
    Json args = parse_json_text(args_json.toStdString());
    // Malformed or non-object arguments become an empty object, so handlers can look up keys
    // without a type check.
    if (args.is_discarded() || !args.is_object()) args = Json::object();
    QPointer<Bridge> self(this);
    Responder responder([self, call_id](bool ok, const Json& value) {
        // Answers may come from worker tasks; the page is reached on the main thread.
        const QString json = QString::fromStdString(json_text(value));
        // The call is queued on the application object because the bridge may be gone by then;
        // self is tested on the main thread just before use. Even an immediate answer thus arrives
        // after the responder returns.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, call_id, ok, json] {
                if (!self) return;
                self->in_flight_.answered();
                emit self->answered(call_id, ok, json);
            },
            Qt::QueuedConnection);
    });
    // Origin and window label come from this side, not from anything the page sent.
    route_(origin_of(page_.url()),
           Invocation{command.toStdString(), std::move(args), std::move(responder), window_label_});
}

void Bridge::emit_to_page(const QString& event, const QString& payload_json) {
    emit eventEmitted(event, payload_json);
}

QString read_resource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing resource " + path.toStdString());
    return QString::fromUtf8(f.readAll());
}

// Everything is joined inside one function, so its declarations stay out of the page's globals and
// the early return stops the whole script on other origins.
QString bridge_script(const QStringList& plugin_scripts) {
    QString script = QStringLiteral(
        "(function () {\n'use strict';\n"
        "if (location.origin !== 'orvik://localhost') return;\n");
    // The page's side keeps the shell's bounds, with the shell's texts.
    const std::string marker = "\x01";
    script += QStringLiteral(
                  "const MAX_CALLS_IN_FLIGHT = %1, MAX_ARGUMENT_CHARS = %2;\n"
                  "const REFUSED = { busy: %3, long: %4 };\n")
                  .arg(kMaxCallsInFlight)
                  .arg(kMaxArgumentChars)
                  .arg(QString::fromStdString(json_text(too_many_calls_refusal(marker))),
                       QString::fromStdString(json_text(arguments_too_large_refusal(marker))));
    script += read_resource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    script += read_resource(QStringLiteral(":/orvik/js/bridge.js"));
    for (const auto& s : plugin_scripts) script += "\n" + s;
    script += QStringLiteral("\n})();\n");
    return script;
}

// Unlike read_resource, a file that cannot be opened gives an empty list, not an exception.
QStringList compiled_in_page_script(const QString& resource) {
    QFile f(resource);
    return f.open(QIODevice::ReadOnly) ? QStringList{QString::fromUtf8(f.readAll())}
                                       : QStringList{};
}

}  // namespace orvik
