#include "keychain.hpp"

#include <qt6keychain/keychain.h>
#include <QEventLoop>

namespace orvik {
namespace {

KeychainOutcome entry_failure() {
    return {KeychainOutcome::Kind::Failure,
            "Couldn't access platform secure storage: the account name is empty"};
}

KeychainOutcome run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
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

}  // namespace

Keychain::Keychain(std::string service) : service_(std::move(service)) {}

KeychainOutcome Keychain::read(const std::string& account) const {
    if (account.empty() || service_.empty()) return entry_failure();
    QKeychain::ReadPasswordJob job(QString::fromStdString(service_));
    job.setKey(QString::fromStdString(account));
    KeychainOutcome out = run(job);
    if (out.kind == KeychainOutcome::Kind::Ok) out.text = job.textData().toStdString();
    return out;
}

KeychainOutcome Keychain::write(const std::string& account, const std::string& password) const {
    if (account.empty() || service_.empty()) return entry_failure();
    QKeychain::WritePasswordJob job(QString::fromStdString(service_));
    job.setKey(QString::fromStdString(account));
    job.setTextData(QString::fromStdString(password));
    return run(job);
}

KeychainOutcome Keychain::remove(const std::string& account) const {
    if (account.empty() || service_.empty()) return entry_failure();
    QKeychain::DeletePasswordJob job(QString::fromStdString(service_));
    job.setKey(QString::fromStdString(account));
    return run(job);
}

}  // namespace orvik
