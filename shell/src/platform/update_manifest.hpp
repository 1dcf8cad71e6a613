// The update host's manifest (latest.json): which version it offers for this
// platform, where its archive is and the archive's signature.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvik::update {

struct Offer {
    std::string version;
    std::string url;        // https only
    std::string signature;  // base64 of the .minisig text
    std::string notes;
    std::string date;
};

struct NoUpdate {};

// A manifest names one version and a few addresses and signatures: anything larger is no
// manifest, and is neither read to its end nor parsed.
inline constexpr std::size_t kMaxManifestBytes = 256 * 1024;
std::string manifest_too_large_problem();

// What the manifest means for a program at `current_version` on `platform`:
// an offer only for a strictly newer version; a text when the manifest is unusable.
using ManifestReading = std::variant<NoUpdate, Offer, std::string>;
ManifestReading read_manifest(std::string_view body, std::string_view current_version,
                              std::string_view platform);

// Semantic-version precedence: <0, 0, >0; nothing when either is not a version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// The signed side of the version rule. An archive's trusted comment names its build
// as "orvik-phone <version>"; it must name the offered version, and that signed
// version must be newer than `current_version`. Nothing when it does; else why not.
inline constexpr std::string_view kSignedNamePrefix = "orvik-phone ";
std::optional<std::string> signed_version_problem(std::string_view trusted_comment,
                                                  std::string_view offered_version,
                                                  std::string_view current_version);

// This build's platform key in the manifest ("linux-x86_64", "darwin-aarch64", …).
std::string_view platform_key();

// Whether a text is an absolute https address with a host.
bool is_https_url(std::string_view url);

}  // namespace orvik::update
