/*
 * Decodes minisign keys and signatures and checks update archives against them with libsodium.
 * check_signature does the main work: it unwraps the base64 text, splits it into four lines, then
 * verifies one signature over the archive and a second over the first signature plus the trusted
 * comment. verify_update adds the version rule from the manifest code, using the trusted comment
 * only after both signatures hold. Failures come back as texts or empty optionals.
 */
#include "update_signature.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "update_manifest.hpp"

namespace orvik::update {
namespace {

// Decoded layout: two bytes of algorithm, eight of key id, then the key or the signature. That
// makes 42 bytes for a key line and 74 for a signature line.
constexpr std::size_t kKeyLineSize = 2 + 8 + 32;
constexpr std::size_t kSignatureLineSize = 2 + 8 + 64;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The static runs sodium_init once, even with several threads calling. A result of 1 means it was
// already initialised, so only negative values are failures.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The lines are views into the text, which must outlive them. Blank lines at the end are dropped
// so that line counts can be exact: "a\r\n\n" gives the single line "a".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    // Four characters decode to three bytes, and the extra three cover a remainder: 8 characters
    // reserve 9 bytes and yield at most 6. The real size is set after decoding.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t size = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium can stop at a bad character and still report success, so the
    // end must also be compared with the end of the input.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(size);
    return out;
}

std::optional<PublicKey> parse_public_key(std::string_view manifest_value) {
    const auto text = base64_decode(manifest_value);
    if (!text) return std::nullopt;
    const auto lines = lines_of(*text);
    if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:")) return std::nullopt;
    // The second layer of base64: the outer one wrapped the whole two-line text, this one only the
    // key line.
    const auto raw = base64_decode(lines[1]);
    if (!raw || raw->size() != kKeyLineSize || raw->compare(0, 2, "Ed") != 0) return std::nullopt;
    PublicKey key;
    std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
    std::copy_n(raw->begin() + 10, 32, key.key.begin());
    return key;
}

std::variant<Signed, std::string> check_signature(const PublicKey& key, std::string_view signature,
                                                  std::string_view message) {
    const auto text = base64_decode(signature);
    if (!text) return "the signature is not base64";
    const auto lines = lines_of(*text);
    if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with(kTrustedPrefix))
        return "the signature is malformed";
    const auto sig = base64_decode(lines[1]);
    const auto global = base64_decode(lines[3]);
    if (!sig || sig->size() != kSignatureLineSize || !global || global->size() != crypto_sign_BYTES)
        return "the signature is malformed";
    const std::string_view algorithm(sig->data(), 2);
    if (algorithm != "Ed" && algorithm != "ED") return "the signature's algorithm is unknown";
    // Comparing the key ids first gives a wrong key its own message instead of a failed match.
    if (std::memcmp(key.key_id.data(), sig->data() + 2, key.key_id.size()) != 0)
        return "the signature is by another key";

    const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);
    // "ED" signs the BLAKE2b-512 digest of the file, "Ed" the file itself.
    std::string digest;
    // The digest is declared outside the branch because signed_part may view it until the
    // verification below.
    std::string_view signed_part = message;
    if (algorithm == "ED") {
        digest.resize(crypto_generichash_BYTES_MAX);
        crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                           reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                           nullptr, 0);
        signed_part = digest;
    }
    if (crypto_sign_verify_detached(sig_bytes,
                                    reinterpret_cast<const unsigned char*>(signed_part.data()),
                                    signed_part.size(), key.key.data()) != 0)
        return "the signature does not match the archive";

    // The trusted comment is bound to the signature by a second one.
    std::string bound(sig->data() + 10, crypto_sign_BYTES);
    // The second signature covers the 64 raw signature bytes followed by the comment's text
    // without its "trusted comment: " prefix. Leaving the prefix in would make every valid
    // signature fail here.
    bound.append(lines[2].substr(kTrustedPrefix.size()));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(bound.data()),
                                    bound.size(), key.key.data()) != 0)
        return "the signature's trusted comment does not match";
    return Signed{std::string(lines[2].substr(kTrustedPrefix.size()))};
}

std::optional<std::string> verify(const PublicKey& key, std::string_view signature,
                                  std::string_view message) {
    auto checked = check_signature(key, signature, message);
    if (auto* why = std::get_if<std::string>(&checked)) return std::move(*why);
    return std::nullopt;
}

std::optional<std::string> verify_update(const PublicKey& key, std::string_view signature,
                                         std::string_view archive, std::string_view offered_version,
                                         std::string_view current_version) {
    const auto checked = check_signature(key, signature, archive);
    if (const auto* why = std::get_if<std::string>(&checked))
        return "the update's signature is invalid: " + *why;
    // Reached only with a verified signature, so the version read from the trusted comment is one
    // the key's holder signed.
    return signed_version_problem(std::get<Signed>(checked).trusted_comment, offered_version,
                                  current_version);
}

}  // namespace orvik::update
