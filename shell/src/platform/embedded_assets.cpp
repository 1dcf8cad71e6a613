/*
 * Answers web requests from compressed files built into the program. A URL path is first resolved
 * to a table path, which find looks up in a perfect hash table; read then decompresses the entry
 * from one shared blob. The resolver sees the table only through its exists callback, and the keys
 * it returns start with a slash. The content type and the page's policy are worked out from
 * strings alone.
 */
#include "embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "../../tools/embed/perfect_hash.hpp"

namespace orvik {

// The tables and the blob are kept as bare pointers, so they must outlive this object; only the
// script hashes are owned.
EmbeddedAssets::EmbeddedAssets(const generated::AssetEntry* entries, std::size_t count,
                               const std::uint32_t* displacements, std::size_t bucket_count,
                               const std::int32_t* slots, std::size_t slot_count,
                               const unsigned char* blob, std::vector<std::string> script_hashes)
    : entries_(entries),
      count_(count),
      displacements_(displacements),
      bucket_count_(bucket_count),
      slots_(slots),
      slot_count_(slot_count),
      blob_(blob),
      script_hashes_(std::move(script_hashes)) {}

EmbeddedAssets EmbeddedAssets::compiled_in() {
    std::vector<std::string> hashes(generated::kScriptHashes,
                                    generated::kScriptHashes + generated::kScriptHashCount);
    return EmbeddedAssets(generated::kAssets, generated::kAssetCount, generated::kDisplacements,
                          generated::kBucketCount, generated::kSlots, generated::kSlotCount,
                          generated::kAssetBlob, std::move(hashes));
}

const generated::AssetEntry* EmbeddedAssets::find(std::string_view path) const {
    if (count_ == 0) return nullptr;
    // The path picks a bucket, and that bucket's displacement then steers the path to its one
    // possible slot, so there is no probing.
    const std::uint32_t d = displacements_[phash::bucket_of(path, bucket_count_)];
    const std::int32_t index = slots_[phash::slot_of(path, d, slot_count_)];
    if (index < 0) return nullptr;
    const auto& e = entries_[index];
    // An unknown path can land in an occupied slot too, so the whole path is compared before the
    // entry counts as found.
    return std::string_view(e.path, e.path_size) == path ? &e : nullptr;
}

std::string EmbeddedAssets::read(const generated::AssetEntry& entry) const {
    std::string out(entry.size, '\0');
    // Goes in as the buffer's capacity and comes back as the bytes written, so a stream that ends
    // short of the table's size is caught as well.
    size_t out_size = out.size();
    const auto status = BrotliDecoderDecompress(entry.compressed_size, blob_ + entry.offset,
                                                &out_size, reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != entry.size)
        throw std::runtime_error("embedded file is corrupt: " + std::string(entry.path));
    return out;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 turns upper case into lower: 'C' (0x43) becomes 'c' (0x63) and yields 12.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Two characters must follow the percent sign. "%2F" gives 2 * 16 + 15 = 47, a slash,
        // while "%4" at the end or "%zz" stays as written. Decoding is a single pass: "%2541"
        // becomes "%41".
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

}  // namespace

std::optional<std::string> resolve_request_path(
    std::string_view url_path, const std::function<bool(std::string_view)>& exists) {
    std::string_view p = url_path;
    // One trailing slash goes before decoding, leading ones after it, so an encoded leading slash
    // is dropped too.
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    std::string path = percent_decode(p);
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) path = "index.html";
    // The order decides which file wins: "/docs/" tries "/docs", "/docs.html", then
    // "/docs/index.html".
    for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
        const std::string key = "/" + candidate;
        if (exists(key)) return key;
    }
    // Every other path is a route of the single-page application, whatever its
    // last segment looks like ("/sms/alice@acme.com"): the page answers it.
    return std::string("/index.html");
}

std::string content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
        {".html", "text/html"},       {".htm", "text/html"},
        {".js", "text/javascript"},   {".mjs", "text/javascript"},
        {".css", "text/css"},         {".json", "application/json"},
        {".map", "application/json"}, {".webmanifest", "application/manifest+json"},
        {".png", "image/png"},        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},      {".gif", "image/gif"},
        {".svg", "image/svg+xml"},    {".ico", "image/vnd.microsoft.icon"},
        {".webp", "image/webp"},      {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},        {".ttf", "font/ttf"},
        {".otf", "font/otf"},         {".woff", "font/woff"},
        {".woff2", "font/woff2"},     {".wasm", "application/wasm"},
    }};
    // Without a slash rfind gives npos, and adding 1 wraps to 0, which keeps the whole path.
    // Searching the last segment alone stops "/v1.2/readme" from yielding an extension.
    const std::string_view last = path.substr(path.rfind('/') + 1);
    const auto dot = last.rfind('.');
    if (dot != std::string_view::npos) {
        std::string ext(last.substr(dot));
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const auto& [e, type] : kTypes)
            if (e == ext) return std::string(type);
    }
    return "application/octet-stream";
}

std::string page_csp(std::string_view stored_csp, const std::vector<std::string>& script_hashes) {
    std::string csp(stored_csp);
    const std::string marker = "script-src 'self'";
    const auto at = csp.find(marker);
    // A policy without this exact text is returned unchanged, with no hashes added.
    if (at == std::string::npos) return csp;
    std::string extra;
    // Hashes go in verbatim, so each must already carry the single quotes that CSP syntax
    // requires.
    for (const auto& h : script_hashes) extra += " " + h;
    csp.insert(at + marker.size(), extra);
    return csp;
}

}  // namespace orvik
