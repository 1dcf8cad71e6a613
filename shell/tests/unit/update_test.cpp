/*
 * Tests the path of an update from offer to installed program: reading a JSON manifest, checking
 * the archive's signature and signed version, finding the program in the archive and replacing the
 * old one. Most input is made here: Signer signs in minisign's text form, manifest writes the
 * JSON, and tar_entry, pax_path and gzip build archives. The signature checks and replace_program
 * return an optional reason, so an empty result means success and EXPECT_FALSE reads as
 * "accepted". read_manifest and program_from_archive return a variant, and the tests assert which
 * alternative it holds before reading it.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "update_install.hpp"
#include "update_manifest.hpp"
#include "update_signature.hpp"

namespace orvik::update {
namespace {

std::string b64(std::string_view bytes) {
    // The length macro counts the NUL that sodium_bin2base64 writes, so the buffer is one longer
    // than the text: three bytes need a buffer of 5 and return 4 characters.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// A minisign key pair and signatures in the tool's own text forms, made here.
struct Signer {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // Eight bytes that name the key, least significant first, which is why manifest_key prints
    // them as 0807060504030201. Signers share this id unless a test sets another, so a wrong id
    // and a wrong key can be tried separately.
    std::string id = "\x01\x02\x03\x04\x05\x06\x07\x08";

    Signer() {
        // sodium_init returns 1 when the library is already set up, as it is for the second Signer
        // of a test, so only a negative result is a failure.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk, sk);
    }
    // Gives the public key as a manifest carries it, encoded twice. The inner layer is minisign's
    // key line: "Ed", the 8-byte id and the 32-byte key, 42 bytes in all. The outer layer wraps
    // the whole two-line text, comment included.
    std::string manifest_key() const {
        const std::string raw = "Ed" + id + std::string(reinterpret_cast<const char*>(pk), 32);
        return b64("untrusted comment: minisign public key 0807060504030201\n" + b64(raw) + "\n");
    }
    // Builds a minisign signature text of four lines and encodes it once more as a whole. The
    // defaults give the prehashed form and a trusted comment that names no version, which the
    // version test relies on for its "missing" case.
    std::string sign(std::string_view message, bool prehash = true,
                     const std::string& trusted = "timestamp:1 file:orvik-phone.tar.gz") const {
        std::string signed_part(message);
        // The prehashed form signs the 64-byte BLAKE2b hash of the message, the legacy form the
        // message itself. The tag written below, "ED" or "Ed", has to agree with this choice,
        // since a reader learns from it which bytes to check.
        if (prehash) {
            signed_part.assign(crypto_generichash_BYTES_MAX, '\0');
            crypto_generichash(
                reinterpret_cast<unsigned char*>(signed_part.data()), signed_part.size(),
                reinterpret_cast<const unsigned char*>(message.data()), message.size(), nullptr, 0);
        }
        std::string sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(signed_part.data()),
                             signed_part.size(), sk);
        std::string global(crypto_sign_BYTES, '\0');
        // The second signature covers the first signature followed by the trusted comment. That
        // ties the comment to this one signature, so neither can be exchanged without breaking the
        // pair.
        const std::string bound = sig + trusted;
        crypto_sign_detached(reinterpret_cast<unsigned char*>(global.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bound.data()), bound.size(),
                             sk);
        return b64("untrusted comment: signature from minisign secret key\n" +
                   b64((prehash ? "ED" : "Ed") + id + sig) + "\ntrusted comment: " + trusted +
                   "\n" + b64(global) + "\n");
    }
};

TEST(UpdateSignature, AcceptsOnlyTheRightKeyAndBytes) {
    const Signer signer;
    Signer other;
    other.id = "\x11\x12\x13\x14\x15\x16\x17\x18";
    const auto key = parse_public_key(signer.manifest_key());
    ASSERT_TRUE(key);
    const std::string archive = "archive bytes";
    EXPECT_FALSE(verify(*key, signer.sign(archive), archive));
    EXPECT_FALSE(verify(*key, signer.sign(archive, false), archive)) << "legacy, not prehashed";

    // Every case must give a reason. The two with a changed message carry a well-formed signature
    // by the right key, so only the message can make them fail; the other three break the
    // signature's text and keep the message.
    struct Case {
        const char* what;
        std::string signature;
        std::string message;
    } cases[] = {
        {"other bytes", signer.sign(archive), "archive bytez"},
        {"truncated bytes", signer.sign(archive), archive.substr(0, 5)},
        {"not base64", "%%%", archive},
        {"empty", "", archive},
        {"malformed text", b64("untrusted comment: x\nnot a signature\n"), archive},
    };
    for (const auto& c : cases) EXPECT_TRUE(verify(*key, c.signature, c.message)) << c.what;

    // Same key id, other key: the signature itself fails.
    Signer impostor;
    impostor.id = signer.id;
    EXPECT_TRUE(verify(*key, impostor.sign(archive), archive));
    // Another key id: refused before any check.
    const auto why = verify(*key, other.sign(archive), archive);
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, "the signature is by another key");

    // A trusted comment swapped in from elsewhere breaks the second signature.
    const auto good = *base64_decode(signer.sign(archive));
    std::string swapped = good;
    // Both comments are 11 characters long, so only the digit changes and the text stays well
    // formed. The first signature still fits the archive, which leaves the second one to find the
    // change.
    swapped.replace(swapped.find("timestamp:1"), 11, "timestamp:2");
    EXPECT_TRUE(verify(*key, b64(swapped), archive));
}

TEST(UpdateSignature, RefusesUnusableKeys) {
    for (const char* bad : {"", "not base64!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK"})
        EXPECT_FALSE(parse_public_key(bad)) << bad;
}

// The devstack signs with the real minisign tool; the program's key must read
// what that tool writes.
TEST(UpdateSignature, ReadsWhatMinisignWrites) {
    const std::string tool = "/usr/bin/minisign";
    const std::string secret = ORVIK_UPDATER_DEV_KEY;
    // The tool and the development key are present only on some machines, so their absence skips
    // the test instead of failing it.
    if (!std::filesystem::exists(tool) || !std::filesystem::exists(secret))
        GTEST_SKIP() << "minisign or the development key is not here";
    QTemporaryDir dir;
    const std::string file = dir.filePath("a.tar.gz").toStdString();
    // The stream is a temporary that closes at the end of this statement, so the payload is on
    // disk before the tool reads it.
    std::ofstream(file) << "payload";
    // The quotes keep paths with spaces whole. Input comes from /dev/null, so a tool that asks for
    // a password meets the end of input instead of leaving the test waiting.
    const std::string cmd = tool + " -S -s '" + secret + "' -m '" + file +
                            "' -t 'orvik-phone 9.0.0' </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream sig_in(file + ".minisig");
    const std::string sig{std::istreambuf_iterator<char>(sig_in), {}};
    const auto key = parse_public_key(ORVIK_UPDATER_PUBKEY);
    ASSERT_TRUE(key);
    // value_or turns success into a fixed word, so a failure prints the reason that verify gave
    // instead of a bare false.
    EXPECT_EQ(verify(*key, b64(sig), "payload").value_or("verified"), "verified");
    EXPECT_EQ(verify_update(*key, b64(sig), "payload", "9.0.0", "1.5.32").value_or("installable"),
              "installable");
    EXPECT_TRUE(verify(*key, b64(sig), "payloaD"));
}

TEST(UpdateSignature, OnlyTheOfferedNewerVersionSignedAsSuchInstalls) {
    const Signer signer;
    const auto key = parse_public_key(signer.manifest_key());
    ASSERT_TRUE(key);
    const std::string archive = "archive bytes";
    // A trusted comment edited after signing: the second signature no longer holds.
    std::string edited = *base64_decode(signer.sign(archive, true, "orvik-phone 1.0.0"));
    // Both texts are 17 characters long, so the lines keep their shape and only the signed comment
    // differs.
    edited.replace(edited.find("orvik-phone 1.0.0"), 17, "orvik-phone 9.9.9");
    // An empty why means the update may be installed. Each signed version is held against the
    // offered one and against the running 1.5.32. The order of the checks shows in "older, offered
    // as newer": 1.0.0 signed but 9.9.9 offered breaks both rules, and the mismatch is the reason
    // expected. In the tagged case a leading "v" in the signed comment must not count as a
    // difference.
    struct Case {
        const char* what;
        std::string signature;
        const char* offered;
        std::optional<std::string> why;
    } cases[] = {
        {"newer", signer.sign(archive, true, "orvik-phone 1.5.33"), "1.5.33", std::nullopt},
        {"newer, tagged", signer.sign(archive, true, "orvik-phone v1.6.0"), "1.6.0", std::nullopt},
        {"same", signer.sign(archive, true, "orvik-phone 1.5.32"), "1.5.32",
         "the update's signed version 1.5.32 is not newer than this one, 1.5.32"},
        {"older, offered as what it is", signer.sign(archive, true, "orvik-phone 1.0.0"), "1.0.0",
         "the update's signed version 1.0.0 is not newer than this one, 1.5.32"},
        {"older, offered as newer", signer.sign(archive, true, "orvik-phone 1.0.0"), "9.9.9",
         "the update is signed as version 1.0.0, not as the offered 9.9.9"},
        {"missing: the tool's default comment", signer.sign(archive), "1.5.33",
         "the update's signature does not name its version"},
        {"missing: empty", signer.sign(archive, true, ""), "1.5.33",
         "the update's signature does not name its version"},
        {"more than the version", signer.sign(archive, true, "orvik-phone 1.5.33 beta"), "1.5.33",
         "the update is signed as version 1.5.33 beta, not as the offered 1.5.33"},
        {"edited", b64(edited), "9.9.9",
         "the update's signature is invalid: the signature's trusted comment does not match"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verify_update(*key, c.signature, archive, c.offered, "1.5.32"), c.why) << c.what;
}

// Parts made of digits compare as numbers, not as text: 1.10.0 is above 1.9.0 and beta.2 is below
// beta.10. A pre-release is below its release, a numeric part is below a word, and a longer
// pre-release is above the shorter one it begins with. Build data after "+" does not count.
TEST(UpdateManifest, VersionsFollowSemanticOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.5.33", "1.5.32", 1},
        {"1.5.32", "1.5.32", 0},
        {"1.4.99", "1.5.0", -1},
        {"1.10.0", "1.9.0", 1},
        {"2.0.0", "1.99.99", 1},
        {"1.6.0-beta.1", "1.6.0", -1},
        {"1.6.0-beta.2", "1.6.0-beta.10", -1},
        {"1.6.0-alpha", "1.6.0-beta", -1},
        {"1.6.0-1", "1.6.0-alpha", -1},
        {"1.6.0-beta", "1.6.0-beta.1", -1},
        {"1.6.0+build.5", "1.6.0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // The swapped call must give the opposite sign, so each row checks both directions and a
        // row of 0 stays 0.
        EXPECT_EQ(compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
    // Not versions, so there is no order to return. Among them are a leading zero, an empty
    // pre-release, a fourth number and a "v" prefix; a caller that accepts tags has to remove the
    // "v" first.
    for (const char* bad :
         {"", "1.5", "1.5.x", "01.5.3", "1.5.3-", "1.5.3-01", "1.5.3.4", "v1.5.3"})
        EXPECT_FALSE(compare_versions(bad, "1.0.0")) << bad;
}

// Joins the arguments into the JSON without escaping, so they must not hold quotes or backslashes.
// The default signature only has to be non-empty: read_manifest is expected to make an offer with
// it, without checking it against a key.
std::string manifest(const std::string& version, const std::string& platform,
                     const std::string& url, const std::string& signature = "c2ln") {
    return R"({"version":")" + version + R"(","notes":"n","pub_date":"d","platforms":{")" +
           platform + R"(":{"url":")" + url + R"(","signature":")" + signature + R"("}}})";
}

// A valid manifest inside an array, as a host that lists its builds might answer.
std::string manifest_array(const std::string& url) {
    return "[" + manifest("2.0.0", "linux-x86_64", url) + "]";
}

TEST(UpdateManifest, OffersOnlyNewerHttpsBuildsForThisPlatform) {
    const std::string url = "https://download.example.test/orvik/a.tar.gz";
    const auto offer =
        read_manifest(manifest("1.5.33", "linux-x86_64", url), "1.5.32", "linux-x86_64");
    ASSERT_TRUE(std::holds_alternative<Offer>(offer));
    EXPECT_EQ(std::get<Offer>(offer).version, "1.5.33");
    EXPECT_EQ(std::get<Offer>(offer).url, url);
    EXPECT_TRUE(std::holds_alternative<Offer>(
        read_manifest(manifest("v1.6.0", "linux-x86_64", url), "1.5.32", "linux-x86_64")));

    // The last entry differs from the running version only in its build data, which makes it equal
    // and not newer.
    for (const char* same_or_older : {"1.5.32", "1.5.31", "1.0.0", "1.5.32+rebuild"})
        EXPECT_TRUE(std::holds_alternative<NoUpdate>(
            read_manifest(manifest(same_or_older, "linux-x86_64", url), "1.5.32", "linux-x86_64")))
            << same_or_older;

    // One fault per row, with the exact text expected. Where a row is not about the version it
    // uses 2.0.0, which is newer than 1.5.32, so "no update" cannot hide the fault being tested.
    struct Case {
        const char* what;
        std::string body;
        const char* why;
    } refused[] = {
        {"not JSON", "<html>", "the update manifest is not JSON"},
        {"an array", manifest_array(url), "the update manifest is a JSON array, not an object"},
        {"a string", R"("1.5.33")", "the update manifest is a JSON string, not an object"},
        {"a number", "2", "the update manifest is a JSON number, not an object"},
        {"null", "null", "the update manifest is a JSON null, not an object"},
        // Refused before it is parsed: past the limit by spaces that would parse fine.
        {"too large", manifest("2.0.0", "linux-x86_64", url) + std::string(kMaxManifestBytes, ' '),
         "the update manifest is too large (over 256 KiB)"},
        {"no version", R"({"platforms":{}})", "the update manifest has no valid version"},
        {"no platforms", R"({"version":"2.0.0"})", "the update manifest lists no platforms"},
        {"other platform", manifest("2.0.0", "darwin-aarch64", url),
         "the update manifest has no build for linux-x86_64"},
        {"plain http", manifest("2.0.0", "linux-x86_64", "http://download.example.test/a.tar.gz"),
         "the update's address is not https"},
        {"no signature", manifest("2.0.0", "linux-x86_64", url, ""), "the update has no signature"},
    };
    for (const auto& c : refused) {
        const auto reading = read_manifest(c.body, "1.5.32", "linux-x86_64");
        ASSERT_TRUE(std::holds_alternative<std::string>(reading)) << c.what;
        EXPECT_EQ(std::get<std::string>(reading), c.why) << c.what;
    }
}

// Makes one ustar member: a 512-byte header, the data, and padding to the next block. Fields not
// set here stay zero. The name has to fit the 100 bytes before the mode field, because a longer
// one would be partly overwritten.
std::string tar_entry(const std::string& name, std::string_view data, char type = '0') {
    std::string h(512, '\0');
    h.replace(0, name.size(), name);
    std::snprintf(h.data() + 100, 8, "%07o", 0755);
    // Numbers in the header are octal text ending in a NUL. "ELF!" gives 00000000004, and 102400
    // bytes give 00000310000.
    std::snprintf(h.data() + 124, 12, "%011o", static_cast<unsigned>(data.size()));
    h[156] = type;
    // The explicit length keeps the NUL that belongs to the magic; built from the literal alone,
    // the string would end before it.
    h.replace(257, 6, std::string("ustar\0", 6));
    std::string out = h + std::string(data);
    // Four bytes of data get 508 of padding. The outer remainder turns 512 into 0, so empty data
    // or a full last block gets no extra block, which would read as a header of zeros.
    out.append((512 - data.size() % 512) % 512, '\0');
    return out;
}

std::string gzip(std::string_view in) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, so the single deflate call with Z_FINISH can
    // complete the stream. The string is then cut to the bytes really written.
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = in.size();
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Makes a pax header that renames the member after it, so a tar_entry has to follow directly. A
// record starts with its own length, counting the digits of that length. For "orvik-phone" the
// rest is 18 bytes, and two digits make it 20.
std::string pax_path(const std::string& path) {
    std::string record = " path=" + path + "\n";
    std::string sized = std::to_string(record.size() + 2) + record;
    // From a path of 91 characters on, the length needs three digits. The rest is then 98 bytes,
    // the first try writes 100 in front of 101 bytes, and this line corrects it to 101. It holds
    // for paths of 1 to 989 characters.
    if (sized.size() != record.size() + 2) sized = std::to_string(record.size() + 3) + record;
    return tar_entry("PaxHeaders/x", sized, 'x');
}

TEST(UpdateArchive, FindsTheOneProgramOrSaysWhy) {
    // Two blocks of zeros mark the end of a tar archive.
    const std::string end(1024, '\0');
    const auto good =
        gzip(tar_entry("VERSION", "1.5.33\n") + tar_entry("./orvik-phone", "ELF!") + end);
    const auto program = program_from_archive(good);
    ASSERT_TRUE(std::holds_alternative<std::string>(program));
    EXPECT_EQ(std::get<std::string>(program), "ELF!");
    // Named as an extracting tool would place it: by a pax or a GNU long name.
    for (const auto& renamed :
         {pax_path("orvik-phone") + tar_entry("decoy", "ELF!"),
          tar_entry("././@LongLink", "orvik-phone", 'L') + tar_entry("decoy", "ELF!")}) {
        const auto r = program_from_archive(gzip(renamed + end));
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << std::get<Unusable>(r).why;
        EXPECT_EQ(std::get<std::string>(r), "ELF!");
    }

    const std::string program_entry = tar_entry("orvik-phone", "ELF!");
    const std::string hundred_k(100 * 1024, 'x');
    // Each case has its own limit, so the cap can be tested with small archives. One member of
    // 102400 bytes exceeds 64 KiB alone. Two of them exceed 150 KiB only together, so members
    // other than the program count too. The announced size, octal 10000000000, is 1 GiB with no
    // data behind it.
    struct Case {
        const char* what;
        std::string archive;
        std::size_t limit;
        std::string why;
    } cases[] = {
        {"truncated stream", good.substr(0, good.size() / 2), kMaxUnpackedBytes,
         "the archive is damaged or truncated"},
        {"not gzip", "plain bytes", kMaxUnpackedBytes, "the archive is damaged or truncated"},
        {"no program", gzip(tar_entry("VERSION", "x") + end), kMaxUnpackedBytes,
         "the archive holds no orvik-phone"},
        {"program as a directory", gzip(tar_entry("orvik-phone", "", '5') + end), kMaxUnpackedBytes,
         "the archive holds no orvik-phone"},
        {"renamed away", gzip(pax_path("docs/readme") + program_entry + end), kMaxUnpackedBytes,
         "the archive holds no orvik-phone"},
        {"entry longer than the archive",
         gzip(tar_entry("orvik-phone", std::string(2000, 'x')).substr(0, 1024)), kMaxUnpackedBytes,
         "the archive is truncated"},
        // An extracting tool keeps the last of several members of one name.
        {"duplicate", gzip(program_entry + tar_entry("./orvik-phone", "EVIL") + end),
         kMaxUnpackedBytes, "the archive holds more than one orvik-phone"},
        {"duplicate as a link", gzip(program_entry + tar_entry("orvik-phone", "", '2') + end),
         kMaxUnpackedBytes, "the archive holds more than one orvik-phone"},
        {"duplicate by a pax name",
         gzip(program_entry + pax_path("orvik-phone") + tar_entry("decoy", "EVIL") + end),
         kMaxUnpackedBytes, "the archive holds more than one orvik-phone"},
        {"trailing bytes", good + "x", kMaxUnpackedBytes, "the archive has data after its end"},
        {"a second gzip member", good + gzip(tar_entry("orvik-phone", "EVIL") + end),
         kMaxUnpackedBytes, "the archive has data after its end"},
        // Refused from the header, before any of its data is unpacked.
        {"program announced over the cap",
         gzip(tar_entry("orvik-phone", "").replace(124, 11, "10000000000") + end),
         kMaxUnpackedBytes, too_large_text(kMaxUnpackedBytes)},
        {"program over the cap", gzip(tar_entry("orvik-phone", hundred_k) + end), 64 * 1024,
         too_large_text(64 * 1024)},
        {"other members over the cap",
         gzip(tar_entry("a", hundred_k) + tar_entry("b", hundred_k) + program_entry + end),
         150 * 1024, too_large_text(150 * 1024)},
    };
    for (const auto& c : cases) {
        const auto r = program_from_archive(c.archive, c.limit);
        ASSERT_TRUE(std::holds_alternative<Unusable>(r)) << c.what;
        // The whole text is compared, so a case that fails for a different reason than the one it
        // was built for is noticed.
        EXPECT_EQ(std::get<Unusable>(r).why, c.why) << c.what;
    }
    EXPECT_EQ(too_large_text(kMaxUnpackedBytes), "the update is too large (over 512 MiB unpacked)");
}

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The mode 0750 is set by hand because a newly created file would not normally have it; finding it
// afterwards shows that it was carried over from the old program.
TEST(UpdateInstall, ReplacesAtomicallyKeepingTheMode) {
    QTemporaryDir dir;
    const std::string target = dir.filePath("orvik-phone").toStdString();
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0750);
    ASSERT_FALSE(replace_program(target, "new program"));
    EXPECT_EQ(slurp(target), "new program");
    struct stat st {};
    ::stat(target.c_str(), &st);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);
}

TEST(UpdateInstall, AFailureLeavesTheProgramWhole) {
    if (::geteuid() == 0) {
        // root writes into read-only folders; a missing program still shows the rule.
        QTemporaryDir dir;
        // The folder must still be empty afterwards: neither the missing program nor a temporary
        // file may have been created.
        EXPECT_TRUE(replace_program(dir.filePath("missing").toStdString(), "x"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}),
                  0);
        return;
    }
    QTemporaryDir dir;
    const std::string target = dir.filePath("orvik-phone").toStdString();
    std::ofstream(target) << "old";
    ::chmod(dir.path().toLocal8Bit().constData(), 0500);
    // The folder is read-only but the program file is not, so writing over it in place would
    // succeed. The expected error shows that the replacement is made beside it. The result is kept
    // for later because the folder must be writable again before an assertion can end the test, or
    // QTemporaryDir could not delete its content.
    const auto why = replace_program(target, "new");
    ::chmod(dir.path().toLocal8Bit().constData(), 0700);
    ASSERT_TRUE(why);
    EXPECT_EQ(slurp(target), "old");
}

}  // namespace
}  // namespace orvik::update
