/*
 * Reads, writes and deletes secrets through QtKeychain jobs that finish asynchronously. The three
 * public methods share one template, which checks the names, configures a job and starts it. When
 * the job finishes, its error is translated into an outcome and passed to the caller's callback. A
 * request refused by a length or emptiness check creates no job: its callback runs before the
 * method returns.
 */
#include "keychain.hpp"

#include <qt6keychain/keychain.h>

namespace orvik {
namespace {

// A missing entry has a kind of its own, so a caller can tell "nothing stored yet" from a store
// that failed. The job's error string is added only to failures.
KeychainOutcome outcome_of(const QKeychain::Job& job) {
    switch (job.error()) {
        case QKeychain::NoError:
            return {KeychainOutcome::Kind::Ok, {}};
        case QKeychain::EntryNotFound:
            return {KeychainOutcome::Kind::NoSuchItem, "No matching entry found in secure storage"};
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            return {KeychainOutcome::Kind::Failure,
                    "Couldn't access platform secure storage: " + job.errorString().toStdString()};
        default:
            return {KeychainOutcome::Kind::Failure,
                    "Platform secure storage failure: " + job.errorString().toStdString()};
    }
}

// Starts a job for one account; the job deletes itself after it has finished.
template <class Job, class Prepare>
void start(const std::string& service, const std::string& account, Keychain::Done done,
           Prepare prepare) {
    if (account.empty() || service.empty()) {
        done({KeychainOutcome::Kind::Failure,
              "Couldn't access platform secure storage: the account name is empty"});
        return;
    }
    // size() counts bytes, not characters: 1024 pass, 1025 are refused.
    if (account.size() > kMaxSecretKeyBytes) {
        done({KeychainOutcome::Kind::Failure,
              "Platform secure storage failure: the account name is longer than " +
                  std::to_string(kMaxSecretKeyBytes) + " bytes"});
        return;
    }
    auto* job = new Job(QString::fromStdString(service));
    job->setKey(QString::fromStdString(account));
    // Runs here and now, before the job starts, which is why the lambda in write() may hold the
    // password by reference.
    prepare(*job);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [done = std::move(done)](QKeychain::Job* finished) {
                         KeychainOutcome out = outcome_of(*finished);
                         // Only a read job carries text back; for a write or delete the cast gives
                         // null and the text stays empty.
                         if (out.kind == KeychainOutcome::Kind::Ok)
                             if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                                 out.text = read->textData().toStdString();
                         done(out);
                     });
    job->start();
}

}  // namespace

Keychain::Keychain(std::string service) : service_(std::move(service)) {}

void Keychain::read(const std::string& account, Done done) const {
    start<QKeychain::ReadPasswordJob>(service_, account, std::move(done), [](auto&) {});
}

void Keychain::write(const std::string& account, const std::string& password, Done done) const {
    // 64 * 1024 = 65536 bytes still pass; the message turns the limit back into 64 KiB.
    if (password.size() > kMaxSecretBytes) {
        done({KeychainOutcome::Kind::Failure,
              "Platform secure storage failure: the secret is larger than " +
                  std::to_string(kMaxSecretBytes / 1024) + " KiB"});
        return;
    }
    start<QKeychain::WritePasswordJob>(service_, account, std::move(done), [&password](auto& job) {
        job.setTextData(QString::fromStdString(password));
    });
}

void Keychain::remove(const std::string& account, Done done) const {
    start<QKeychain::DeletePasswordJob>(service_, account, std::move(done), [](auto&) {});
}

}  // namespace orvik
