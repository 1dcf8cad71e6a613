/*
 * Decodes a page and the embedded files it names on a worker thread and hands each result out at
 * most once. The worker decodes the page first, publishes the files it names as pending together
 * with planned_, then moves one file after another to ready_. take() sleeps on changed_ until its
 * path can no longer arrive. mutex_ guards planned_, pending_ and ready_, while the decoding runs
 * outside it.
 */
#include "start_files.hpp"

#include <exception>

namespace orvik {
namespace {

QByteArray decode(const EmbeddedAssets& assets, const generated::AssetEntry& entry) {
    const std::string text = assets.read(entry);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::vector<std::string> paths_named_by(std::string_view html) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    // The leading space keeps an attribute such as data-src from matching.
    for (const std::string_view attr :
         {std::string_view(" src=\""), std::string_view(" href=\"")}) {
        for (auto at = html.find(attr); at != std::string_view::npos;
             at = html.find(attr, at + 1)) {
            const auto start = at + attr.size();
            const auto end = html.find('"', start);
            if (end == std::string_view::npos) break;
            std::string path(html.substr(start, end - start));
            // Same-origin absolute paths only: "//host/…" is another origin.
            if (path.size() < 2 || path[0] != '/' || path[1] == '/') continue;
            // Cut before the duplicate check: "/app.js?v=3" and "/app.js" both become "/app.js"
            // and are listed once.
            if (const auto cut = path.find_first_of("?#"); cut != std::string::npos)
                path.resize(cut);
            if (seen.insert(path).second) out.push_back(std::move(path));
        }
    }
    return out;
}

StartFiles::StartFiles(const EmbeddedAssets& assets, std::string page)
    : assets_(assets),
      worker_([this, page = std::move(page)]() mutable { decode_all(std::move(page)); }) {}

StartFiles::~StartFiles() { worker_.join(); }

void StartFiles::decode_all(std::string page) {
    std::optional<QByteArray> html;
    std::vector<std::string> named;
    try {
        if (const auto* entry = assets_.find(page)) {
            html = decode(assets_, *entry);
            for (auto& p : paths_named_by(std::string_view(html->constData(), html->size())))
                if (p != page && assets_.find(p)) named.push_back(std::move(p));
        }
    } catch (const std::exception&) {
        // planned_ is still set below, so take() answers with nothing instead of waiting for ever.
        html.reset();
    }
    {
        // One lock for all three: a take() that sees planned_ set must also see which files are
        // still to come.
        const std::lock_guard lock(mutex_);
        if (html) ready_[page] = *html;
        pending_.insert(named.begin(), named.end());
        planned_ = true;
    }
    changed_.notify_all();
    for (const auto& path : named) {
        std::optional<QByteArray> bytes;
        try {
            bytes = decode(assets_, *assets_.find(path));
        } catch (const std::exception&) {
        }
        // Also called after a failed decode, since a path left in pending_ would block its take()
        // for good.
        decoded(path, std::move(bytes));
    }
}

void StartFiles::decoded(const std::string& path, std::optional<QByteArray> bytes) {
    {
        const std::lock_guard lock(mutex_);
        pending_.erase(path);
        if (bytes) ready_[path] = std::move(*bytes);
    }
    changed_.notify_all();
}

std::optional<QByteArray> StartFiles::take(const std::string& path) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return planned_ && !pending_.contains(path); });
    const auto it = ready_.find(path);
    if (it == ready_.end()) return std::nullopt;
    QByteArray bytes = std::move(it->second);
    ready_.erase(it);
    return bytes;
}

}  // namespace orvik
