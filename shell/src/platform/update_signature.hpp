// Minisign signatures (Ed25519) of update archives, checked against the
// public key compiled into the program.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvik::update {

struct PublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

// The key from the manifest's form: base64 of a minisign public-key text
// (comment line, then the base64 key line). Nothing when it does not parse.
std::optional<PublicKey> parse_public_key(std::string_view manifest_value);

// Checks `message` against `signature`, the base64 form of a .minisig text, as
// the update manifest carries it. Nothing on success; else why it failed.
std::optional<std::string> verify(const PublicKey& key, std::string_view signature,
                                  std::string_view message);

// Plain base64 (RFC 4648, with padding, no line breaks); nothing on bad input.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace orvik::update
