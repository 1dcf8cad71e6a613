// The first page and the files it names, decoded from the embedded table on a worker thread while
// the engine starts, so that the page's first requests find them ready instead of decoding several
// megabytes on the main thread, which also answers every other request.
#pragma once

#include <QByteArray>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "embedded_assets.hpp"

namespace orvik {

// The same-origin paths ("/…") a page names in its src and then its href attributes, each once,
// without query or fragment.
std::vector<std::string> paths_named_by(std::string_view html);

class StartFiles {
  public:
    // `page` is a table path ("/index.html"); the decoding starts at once.
    StartFiles(const EmbeddedAssets& assets, std::string page);
    ~StartFiles();
    StartFiles(const StartFiles&) = delete;
    StartFiles& operator=(const StartFiles&) = delete;

    // The decoded file, once: a file the page does not name, one already handed out or one that
    // failed to decode gives nothing (the caller reads it itself). Waits while the file is still
    // being decoded.
    std::optional<QByteArray> take(const std::string& path);

  private:
    void decode_all(std::string page);
    void decoded(const std::string& path, std::optional<QByteArray> bytes);

    const EmbeddedAssets& assets_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool planned_ = false;                     // the page itself is decoded and its names known
    std::set<std::string> pending_;            // named, not yet decoded
    std::map<std::string, QByteArray> ready_;  // decoded, not yet handed out
    std::thread worker_;                       // last: starts once the members above exist
};

}  // namespace orvik
