/*
 * Serves the front end's update commands: check fetches the manifest, download fetches and
 * verifies the archive, install unpacks it and replaces the program. A successful check stores its
 * offer under a new rid, and the later commands must bring that rid back. Verification puts the
 * archive into the same entry, and install refuses to run until it is there. Transfers run
 * asynchronously on one network manager, with their bodies gathered under a size cap. Results and
 * failures go to the page through the call's responder.
 */
#include "updater.hpp"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

#include "app.hpp"
#include "freed_memory.hpp"
#include "update_install.hpp"
#include "update_signature.hpp"

namespace orvik {
namespace {

constexpr int kCheckTimeoutMs = 30'000;
// A transfer timeout in Qt counts time without any bytes moving, not total time, so a slow
// download that keeps moving is not cut off.
constexpr int kDownloadStallMs = 60'000;
constexpr qint64 kMaxArchiveBytes = qint64(update::kMaxUnpackedBytes);

// Failures to reach the host read like the network errors the front end sorts
// as offline; answers from the host say what it answered.
std::string reply_failure(QNetworkReply& reply) {
    // Without an HTTP answer the attribute is empty and reads as 0, so the code falls through to
    // the network errors. Qt reports an expired transfer timeout as a cancelled operation, hence
    // the two codes for one message.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) return "the update host answered " + std::to_string(status);
    if (reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError)
        return "error sending request: timed out";
    return "error sending request: " + reply.errorString().toStdString();
}

QNetworkRequest request_for(const std::string& address, int timeout_ms) {
    QUrl url(QString::fromStdString(address));
    QNetworkRequest request;
    // Names under "localhost" are loopback (RFC 6761), as the web view treats them; the system
    // resolver may not know them. The certificate is still checked against the name.
    const QString host = url.host();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) {
        request.setPeerVerifyName(host);
        request.setRawHeader(
            "Host", (url.port() > 0 ? host + ':' + QString::number(url.port()) : host).toUtf8());
        url.setHost(QStringLiteral("127.0.0.1"));
    }
    request.setUrl(url);
    request.setTransferTimeout(timeout_ms);
    // Redirects are followed, but never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    return request;
}

// A reply's body as it arrives, in one buffer, up to a cap: past the cap (announced or reached)
// the transfer stops and nothing of the body is kept.
struct BoundedBody {
    std::string bytes;
    bool too_large = false;
};

void take_arrived(QNetworkReply& reply, BoundedBody& body, qint64 cap) {
    if (body.too_large) return;
    const qint64 available = reply.bytesAvailable();
    if (available <= 0) return;
    // A body of exactly the cap is still accepted. The flag is set before abort because abort can
    // emit finished at once, and that handler must already see too_large to give the right reason.
    if (qint64(body.bytes.size()) + available > cap) {
        body.too_large = true;
        std::string().swap(body.bytes);
        reply.abort();
        return;
    }
    const std::size_t at = body.bytes.size();
    body.bytes.resize(at + std::size_t(available));
    const qint64 n = reply.read(body.bytes.data() + at, available);
    // The buffer was grown by what was available; this trims it to what was really read, and a
    // failed read (-1) adds nothing.
    body.bytes.resize(at + std::size_t(std::max<qint64>(n, 0)));
}

// The body is shared between the two handlers here and the caller's own, so it lives as long as
// any of them. The caller must still call take_arrived when the reply finishes, to collect bytes
// not yet read.
std::shared_ptr<BoundedBody> read_bounded(QNetworkReply* reply, qint64 cap) {
    auto body = std::make_shared<BoundedBody>();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body, cap] {
        // A missing length reads as 0 and takes neither branch; the cap is then enforced as the
        // bytes arrive. A known length reserves the buffer once, which avoids repeated growth.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > cap) {
            body->too_large = true;
            reply->abort();
        } else if (announced > 0) {
            body->bytes.reserve(std::size_t(announced));
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, body, cap] { take_arrived(*reply, *body, cap); });
    return body;
}

}  // namespace

UpdaterPlugin::UpdaterPlugin() = default;
UpdaterPlugin::~UpdaterPlugin() = default;

void UpdaterPlugin::setup(App&) {
    network_ = std::make_unique<QNetworkAccessManager>();
    // Taken before any install renames a new file over the program.
    program_path_ = QCoreApplication::applicationFilePath();
}

// The return value only says whether the command is known. A known command that fails still
// returns true and reports the failure through its responder.
bool UpdaterPlugin::handle(App& app, const std::string& command, const Invocation& call) {
    if (command == "check")
        check(app, call);
    else if (command == "download")
        download(app, call, false);
    else if (command == "download_and_install")
        download(app, call, true);
    else if (command == "install")
        install(call);
    else
        return false;
    return true;
}

// Finds the entry that the call's rid names. On failure it has already rejected the call, so
// callers just return on null and must not answer again.
UpdaterPlugin::Pending* UpdaterPlugin::pending_of(const Invocation& call) {
    const auto rid = call.args.find("rid");
    if (rid == call.args.end() || !rid->is_number_integer()) {
        call.responder.reject("invalid args `rid` for command `" + call.command +
                              "`: expected the update's rid");
        return nullptr;
    }
    const auto it = pending_.find(rid->get<long long>());
    if (it == pending_.end()) {
        call.responder.reject("no such update; check again");
        return nullptr;
    }
    return &it->second;
}

void UpdaterPlugin::check(App& app, const Invocation& call) {
    const auto& endpoints = app.context().updater_endpoints;
    // Only the first configured endpoint is used.
    if (endpoints.empty() || !update::is_https_url(endpoints.front())) {
        call.responder.reject("the update endpoint is not an https address");
        return;
    }
    QNetworkReply* reply = network_->get(request_for(endpoints.front(), kCheckTimeoutMs));
    const auto body = read_bounded(reply, qint64(update::kMaxManifestBytes));
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [this, reply, body, responder = call.responder, current = app.context().version] {
            reply->deleteLater();
            // Bytes may still be waiting when the transfer finishes, so they are taken before the
            // body is judged. The size flag is tested before the network error because stopping at
            // the cap also shows up as a cancelled request.
            take_arrived(*reply, *body, qint64(update::kMaxManifestBytes));
            if (body->too_large) {
                responder.reject(update::manifest_too_large_problem());
                return;
            }
            if (reply->error() != QNetworkReply::NoError) {
                responder.reject(reply_failure(*reply));
                return;
            }
            const auto reading =
                update::read_manifest(body->bytes, current, update::platform_key());
            if (const auto* why = std::get_if<std::string>(&reading)) {
                responder.reject(*why);
            } else if (const auto* offer = std::get_if<update::Offer>(&reading)) {
                // Each offer found gets a fresh rid and its own entry, without an archive yet.
                // Entries from earlier checks stay usable.
                const long long rid = next_rid_++;
                pending_[rid] = Pending{*offer, nullptr};
                responder.resolve(Json{{"rid", rid},
                                       {"currentVersion", current},
                                       {"version", offer->version},
                                       {"date", offer->date},
                                       {"body", offer->notes}});
            } else {
                // A null result tells the page that there is no newer version.
                responder.resolve(nullptr);
            }
        });
}

void UpdaterPlugin::download(App& app, const Invocation& call, bool then_install) {
    Pending* pending = pending_of(call);
    if (!pending) return;
    // The handlers below keep the number and look the entry up again when the transfer ends,
    // rather than holding a pointer across it.
    const long long rid = call.args.at("rid").get<long long>();
    QNetworkReply* reply = network_->get(request_for(pending->offer.url, kDownloadStallMs));
    reply->setReadBufferSize(0);
    const auto body = read_bounded(reply, kMaxArchiveBytes);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [&app, rid, body](qint64 received, qint64 total) {
                         if (body->too_large) return;
                         app.emit_event(kUpdateProgressEvent,
                                        Json{{"rid", rid},
                                             {"downloaded", received},
                                             {"total", total < 0 ? Json(nullptr) : Json(total)}});
                     });
    // Whatever the download leaves freed (a refused archive, the transfer's buffers) goes back
    // to the system once the reply is gone, not only when the program ends.
    QObject::connect(reply, &QObject::destroyed, qApp,
                     [] { QTimer::singleShot(0, qApp, [] { return_freed_heap_to_system(); }); });
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [this, reply, body, rid, then_install, call, pubkey = app.context().updater_pubkey,
         current = app.context().version] {
            // Deletion waits for the event loop, so the reply can still be read through the rest
            // of this handler, whichever return it takes.
            reply->deleteLater();
            take_arrived(*reply, *body, kMaxArchiveBytes);
            const auto it = pending_.find(rid);
            if (it == pending_.end()) return call.responder.reject("no such update; check again");
            // Stopped at the limit, not read to the end: said as such, not as a network failure.
            if (body->too_large)
                return call.responder.reject("the update is too large (over " +
                                             std::to_string(kMaxArchiveBytes / (1024 * 1024)) +
                                             " MiB)");
            if (reply->error() != QNetworkReply::NoError)
                return call.responder.reject(reply_failure(*reply));
            // Moved, not copied, since the archive can be large. The shared constant string can
            // then be held by the pending entry and by the install thread together.
            auto archive = std::make_shared<const std::string>(std::move(body->bytes));
            const qint64 announced =
                reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            // Zero means that no length was announced, and then there is nothing to compare.
            if (announced > 0 && announced != qint64(archive->size()))
                return call.responder.reject("the update download is truncated");
            const auto key = update::parse_public_key(pubkey);
            if (!key) return call.responder.reject("the program's update key is unusable");
            if (const auto why = update::verify_update(*key, it->second.offer.signature, *archive,
                                                       it->second.offer.version, current))
                return call.responder.reject(*why);
            // Set only after the signature and version checks have passed; install relies on this.
            // A refused download leaves the entry as it was, so the page can try again with the
            // same rid.
            it->second.verified_archive = archive;
            // The same call goes on to install, which finds the entry by the same rid and gives
            // the one answer, so nothing is resolved here.
            if (then_install) return install(call);
            call.responder.resolve(Json{{"rid", rid}, {"size", archive->size()}});
        });
}

void UpdaterPlugin::install(const Invocation& call) {
    Pending* pending = pending_of(call);
    if (!pending) return;
    // Whatever bytes the page sends along are ignored: only the verified download counts.
    if (!pending->verified_archive) {
        call.responder.reject("the update has not been downloaded and verified");
        return;
    }
    // Unpacking and writing the program take a moment: off the window's thread.
    QThreadPool::globalInstance()->start([archive = pending->verified_archive,
                                          target = program_path_.toStdString(),
                                          responder = call.responder] {
        // The worker holds its own copies of the archive pointer, the path and the responder, and
        // does not touch the plug-in or its map. The archive stays alive even if the entry is
        // given another one meanwhile.
        const auto program = update::program_from_archive(*archive);
        if (const auto* bad = std::get_if<update::Unusable>(&program))
            return responder.reject("the update cannot be installed: " + bad->why);
        // Nothing is written to the program's path until the archive has yielded a program.
        if (const auto why = update::replace_program(target, std::get<std::string>(program)))
            return responder.reject("the update cannot be installed: " + *why);
        responder.resolve(nullptr);
    });
}

}  // namespace orvik
