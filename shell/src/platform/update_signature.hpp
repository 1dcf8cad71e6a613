// Minisign signatures (Ed25519) of update archives, checked against the
// public key compiled into the program.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvik::update {

struct PublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

// The key from the manifest's form: base64 of a minisign public-key text
// (comment line, then the base64 key line). Nothing when it does not parse.
std::optional<PublicKey> parse_public_key(std::string_view manifest_value);

struct Signed {
    std::string trusted_comment;  // authenticated by the signature's second part
};

// Checks `message` against `signature`, the base64 form of a .minisig text, as
// the update manifest carries it: its trusted comment on success, else why it failed.
std::variant<Signed, std::string> check_signature(const PublicKey& key, std::string_view signature,
                                                  std::string_view message);

// The same, answering only the failure.
std::optional<std::string> verify(const PublicKey& key, std::string_view signature,
                                  std::string_view message);

// Whether an archive may be installed over the program at `current_version`: signed
// under the key, and signed as the offered version, which must be newer than the
// running one (the manifest naming the version is not signed). Nothing when it may;
// else why not, as the user-facing reason.
std::optional<std::string> verify_update(const PublicKey& key, std::string_view signature,
                                         std::string_view archive, std::string_view offered_version,
                                         std::string_view current_version);

// Plain base64 (RFC 4648, with padding, no line breaks); nothing on bad input.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace orvik::update
