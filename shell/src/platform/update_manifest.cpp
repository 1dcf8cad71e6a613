/*
 * Decides what an update manifest means for the running program, and holds the version rule that a
 * signed archive must meet as well. read_manifest goes from size to JSON to version to platform
 * entry to the offer's fields, and the first step that fails ends it with a text saying why. Both
 * it and signed_version_problem order versions through compare_versions, which parses each side
 * strictly before comparing. No state is kept between calls.
 */
#include "update_manifest.hpp"

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "url_text.hpp"

namespace orvik::update {
namespace {

// The identifiers in pre are views into the text given to parse, so a Version must not outlive
// that text. An empty pre means a release.
struct Version {
    unsigned long long core[3]{};
    std::vector<std::string_view> pre;
};

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Empty pieces are kept: "1..0" gives "1", "" and "0". The identifier checks refuse empty text,
// which is how stray dots are caught.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const auto end = s.find(sep, start);
        out.push_back(s.substr(start, end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

bool numeric_identifier(std::string_view s) {
    return all_digits(s) && (s.size() == 1 || s[0] != '0');
}

bool alphanumeric(std::string_view s) {
    return !s.empty() &&
           s.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") ==
               std::string_view::npos;
}

// Pre-release identifiers: alphanumeric, and numeric ones without leading zeros.
bool valid_identifier(std::string_view s) {
    return alphanumeric(s) && (!all_digits(s) || numeric_identifier(s));
}

std::optional<Version> parse(std::string_view text) {
    // The '+' part must be cut off first, since it may itself contain '-': in "1.6.0+a-b" the dash
    // does not start a pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        // Build metadata takes no part in precedence; it only has to be well formed.
        for (auto id : split(text.substr(plus + 1), '.'))
            if (!alphanumeric(id)) return std::nullopt;
        text = text.substr(0, plus);
    }
    Version v;
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = split(text.substr(dash + 1), '.');
        for (auto id : v.pre)
            if (!valid_identifier(id)) return std::nullopt;
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (!numeric_identifier(core[i])) return std::nullopt;
        // The text is known to be all digits here, so the only failure left is a number too large
        // for the type, and that makes the whole version invalid.
        const auto [p, ec] =
            std::from_chars(core[i].data(), core[i].data() + core[i].size(), v.core[i]);
        if (ec != std::errc()) return std::nullopt;
    }
    return v;
}

int compare_identifiers(std::string_view a, std::string_view b) {
    const bool na = all_digits(a), nb = all_digits(b);
    if (na && nb) {
        // Without leading zeros the longer number is the larger, and equal lengths compare as
        // text. So "2" sorts before "10", and numbers of any length compare without overflow.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : a.compare(b) > 0;
    }
    if (na != nb) return na ? -1 : 1;  // numeric identifiers sort first
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0;
}

std::string string_field(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
    const auto va = parse(a), vb = parse(b);
    if (!va || !vb) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (va->core[i] != vb->core[i]) return va->core[i] < vb->core[i] ? -1 : 1;
    // A pre-release sorts before its release.
    if (va->pre.empty() || vb->pre.empty())
        return va->pre.empty() == vb->pre.empty() ? 0 : (va->pre.empty() ? 1 : -1);
    // The first differing identifier decides: "1.6.0-rc.2" against "1.6.0-rc.10" ties on "rc",
    // then 2 < 10 gives -1. If the shared ones are all equal, the shorter list sorts first, so
    // "1.6.0-rc" comes before "1.6.0-rc.1".
    for (std::size_t i = 0; i < va->pre.size() && i < vb->pre.size(); ++i)
        if (const int c = compare_identifiers(va->pre[i], vb->pre[i])) return c;
    return va->pre.size() == vb->pre.size() ? 0 : (va->pre.size() < vb->pre.size() ? -1 : 1);
}

std::optional<std::string> signed_version_problem(std::string_view trusted_comment,
                                                  std::string_view offered_version,
                                                  std::string_view current_version) {
    if (!trusted_comment.starts_with(kSignedNamePrefix))
        return "the update's signature does not name its version";
    std::string_view signed_version = trusted_comment.substr(kSignedNamePrefix.size());
    if (signed_version.starts_with('v')) signed_version.remove_prefix(1);
    // This compares text, not precedence: "1.6.0+a" and "1.6.0" rank equal but do not match here.
    // The "v" is dropped above because read_manifest has dropped it from the offered version too.
    if (signed_version != offered_version)
        return "the update is signed as version " + std::string(signed_version) +
               ", not as the offered " + std::string(offered_version);
    const auto order = compare_versions(signed_version, current_version);
    if (!order) return "the update's signed version is not a version";
    if (*order <= 0)
        return "the update's signed version " + std::string(signed_version) +
               " is not newer than this one, " + std::string(current_version);
    return std::nullopt;
}

std::string_view platform_key() {
#if defined(__APPLE__) && defined(__aarch64__)
    return "darwin-aarch64";
#elif defined(__APPLE__)
    return "darwin-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-x86_64";
#endif
}

bool is_https_url(std::string_view text) {
    const auto serialized = url::parse_and_serialize(text);
    return serialized && url::scheme_of(*serialized) == "https" &&
           serialized->size() > std::string_view("https://").size() && (*serialized)[8] != '/';
}

std::string manifest_too_large_problem() {
    return "the update manifest is too large (over " + std::to_string(kMaxManifestBytes / 1024) +
           " KiB)";
}

ManifestReading read_manifest(std::string_view body, std::string_view current_version,
                              std::string_view platform) {
    if (body.size() > kMaxManifestBytes) return manifest_too_large_problem();
    // With exceptions turned off, bad JSON comes back as a discarded value.
    const auto doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded()) return std::string("the update manifest is not JSON");
    if (!doc.is_object())
        return "the update manifest is a JSON " + std::string(doc.type_name()) + ", not an object";
    const auto version = string_field(doc, "version");
    // Tags such as "v1.6.0" are read without their "v".
    const std::string_view bare =
        !version.empty() && version[0] == 'v' ? std::string_view(version).substr(1) : version;
    const auto order = compare_versions(bare, current_version);
    if (!order) return std::string("the update manifest has no valid version");
    // Answered before the platforms are looked at, so a manifest for the running version or an
    // older one is no error even if it lacks a build for this platform.
    if (*order <= 0) return NoUpdate{};

    const auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object())
        return std::string("the update manifest lists no platforms");
    const auto entry = platforms->find(std::string(platform));
    if (entry == platforms->end() || !entry->is_object())
        return "the update manifest has no build for " + std::string(platform);
    // Missing fields arrive as empty strings. The url and signature are then refused below, while
    // notes and date may stay empty.
    Offer offer{std::string(bare), string_field(*entry, "url"), string_field(*entry, "signature"),
                string_field(doc, "notes"), string_field(doc, "pub_date")};
    if (!is_https_url(offer.url)) return std::string("the update's address is not https");
    if (offer.signature.empty()) return std::string("the update has no signature");
    return offer;
}

}  // namespace orvik::update
