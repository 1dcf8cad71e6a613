#include "web_profile.hpp"

#include <QWebEngineProfile>
#include <system_error>

namespace orvik {

void remove_kept_service_answers(const std::filesystem::path& data_dir) {
    namespace fs = std::filesystem;
    // The engine's HTTP cache is its own folder inside the cache path, which this profile no
    // longer fills.
    const fs::path kept[] = {
        data_dir / kProfileCacheDir / "Cache",
        data_dir / kProfileStorageDir / "Cookies",
        data_dir / kProfileStorageDir / "Cookies-journal",
    };
    for (const fs::path& path : kept) {
        std::error_code error;
        fs::remove_all(path, error);  // a link itself, never what it names
    }
}

std::unique_ptr<QWebEngineProfile> make_app_profile(const QString& data_dir) {
    // Before the engine opens anything there.
    remove_kept_service_answers(std::filesystem::path(data_dir.toStdString()));
    auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("orvik"));
    profile->setPersistentStoragePath(data_dir + '/' + kProfileStorageDir);
    profile->setCachePath(data_dir + '/' + kProfileCacheDir);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}

}  // namespace orvik
