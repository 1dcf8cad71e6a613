// The web engine's one profile for the app's pages, and what it may keep on disk.
#pragma once

#include <QString>
#include <filesystem>
#include <memory>

class QWebEngineProfile;

namespace orvik {

// The profile's two folders inside the app data directory.
inline constexpr char kProfileStorageDir[] = "webengine";
inline constexpr char kProfileCacheDir[] = "webengine-cache";

// What earlier versions left on disk that holds service answers: the HTTP disk cache (SIP and TURN
// credentials, messages, call history) and the cookie database. Removed when present; nothing
// writes them again. Links are removed, never followed.
void remove_kept_service_answers(const std::filesystem::path& data_dir);

// Local storage and the other page storage persist in the data directory; the service's answers do
// not, whatever caching they ask for: the HTTP cache and the cookies live in memory only, for the
// run. (An engine with no HTTP cache at all aborts some requests that need a preflight, at random
// and for the rest of the run: the service's session check among them.)
std::unique_ptr<QWebEngineProfile> make_app_profile(const QString& data_dir);

}  // namespace orvik
