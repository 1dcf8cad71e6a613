// The web build compiled into the executable, and how a request path maps to it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generated.hpp"

namespace orvik {

class EmbeddedAssets {
  public:
    EmbeddedAssets(const generated::AssetEntry* entries, std::size_t count,
                   const std::uint32_t* displacements, std::size_t bucket_count,
                   const std::int32_t* slots, std::size_t slot_count, const unsigned char* blob,
                   std::vector<std::string> script_hashes);

    // The tables generated from the web build this executable was made with.
    static EmbeddedAssets compiled_in();

    // Constant-time lookup by path ("/index.html").
    const generated::AssetEntry* find(std::string_view path) const;
    // The file's bytes, decompressed anew on every call. Throws on a corrupt stream.
    std::string read(const generated::AssetEntry& entry) const;
    const std::vector<std::string>& script_hashes() const { return script_hashes_; }
    std::size_t size() const { return count_; }
    const generated::AssetEntry& at(std::size_t i) const { return entries_[i]; }

  private:
    const generated::AssetEntry* entries_;
    std::size_t count_;
    const std::uint32_t* displacements_;
    std::size_t bucket_count_;
    const std::int32_t* slots_;
    std::size_t slot_count_;
    const unsigned char* blob_;
    std::vector<std::string> script_hashes_;
};

// Which table path answers a request's URL path: the file itself, the path with
// ".html" or "/index.html", else the page, so that every route reloads.
std::optional<std::string> resolve_request_path(
    std::string_view url_path, const std::function<bool(std::string_view)>& exists);

std::string content_type_for(std::string_view path);

// The page's policy with the script hashes added to script-src.
std::string page_csp(std::string_view stored_csp, const std::vector<std::string>& script_hashes);

}  // namespace orvik
