// Minisign keys and signatures, and the rule on the signed version.
#include <sodium.h>

#include "fuzz_input.hpp"
#include "update_manifest.hpp"
#include "update_signature.hpp"

namespace {

// A key pair made once, so that inputs can also carry signatures that pass the
// first check and reach the trusted comment.
const orvik::update::PublicKey& key() {
    static const orvik::update::PublicKey k = [] {
        sodium_init();
        orvik::update::PublicKey out;
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(out.key.data(), sk);
        return out;
    }();
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orvik::fuzz::parts_of(orvik::fuzz::text_of(data, size), 4);
    (void)orvik::update::parse_public_key(parts[0]);
    (void)orvik::update::base64_decode(parts[0]);
    (void)orvik::update::check_signature(key(), parts[1], parts[2]);
    (void)orvik::update::verify_update(key(), parts[1], parts[2], parts[3], "1.5.32");
    (void)orvik::update::signed_version_problem(parts[0], parts[3], "1.5.32");
    return 0;
}
