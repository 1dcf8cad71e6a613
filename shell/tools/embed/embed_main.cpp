// Build-time generator.
//   embed assets <web-build-dir> <out.cpp> <out.bin>
//     every file as one Brotli stream in one blob, a perfect-hash path table and
//     the SHA-256 CSP source of every script.
//   embed manifest <build.json> <out.cpp>
//     identity, version, CSP and updater settings as constants.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "csp.hpp"
#include "perfect_hash.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string c_string(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f || c == '?') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string brotli(const std::string& data) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 1024, '\0');
    size_t out_size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               data.size(), reinterpret_cast<const uint8_t*>(data.data()),
                               &out_size, reinterpret_cast<uint8_t*>(out.data())))
        throw std::runtime_error("brotli compression failed");
    out.resize(out_size);
    return out;
}

std::string sha256_hex(const std::string& data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string sha256_source(const std::string& data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return std::string("'sha256-") + b64 + "'";
}

struct Table {
    std::vector<std::uint32_t> displacements;
    std::vector<std::int32_t> slots;
};

Table build_table(const std::vector<std::string>& keys) {
    const std::size_t n = keys.size();
    const std::size_t bucket_count = std::max<std::size_t>(1, n / 2 + 1);
    const std::size_t slot_count = std::max<std::size_t>(1, n + n / 4 + 1);
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i)
        buckets[orvik::phash::bucket_of(keys[i], bucket_count)].push_back(i);
    std::vector<std::size_t> order(bucket_count);
    for (std::size_t b = 0; b < bucket_count; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return buckets[a].size() > buckets[b].size();
    });
    Table t{std::vector<std::uint32_t>(bucket_count, 0), std::vector<std::int32_t>(slot_count, -1)};
    for (std::size_t b : order) {
        if (buckets[b].empty()) continue;
        for (std::uint32_t d = 1;; ++d) {
            if (d == 0) throw std::runtime_error("no perfect hash found");
            std::vector<std::size_t> used;
            bool ok = true;
            for (std::size_t k : buckets[b]) {
                const std::size_t s = orvik::phash::slot_of(keys[k], d, slot_count);
                if (t.slots[s] != -1 || std::find(used.begin(), used.end(), s) != used.end()) {
                    ok = false;
                    break;
                }
                used.push_back(s);
            }
            if (!ok) continue;
            for (std::size_t j = 0; j < used.size(); ++j)
                t.slots[used[j]] = static_cast<std::int32_t>(buckets[b][j]);
            t.displacements[b] = d;
            break;
        }
    }
    return t;
}

template <class T>
std::string array_body(const std::vector<T>& v) {
    std::ostringstream os;
    for (std::size_t i = 0; i < v.size(); ++i) os << (i % 16 ? " " : "\n    ") << v[i] << ",";
    return os.str();
}

int embed_assets(const fs::path& dist, const fs::path& out_cpp, const fs::path& out_bin) {
    if (!fs::exists(dist / "index.html"))
        throw std::runtime_error(dist.string() + " has no index.html");
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(dist))
        if (e.is_regular_file())
            paths.push_back("/" + fs::relative(e.path(), dist).generic_string());
    std::sort(paths.begin(), paths.end());

    struct Packed {
        std::string compressed;
        std::size_t size;
        std::string script_hash;
        std::string sha256_hex;
    };
    std::vector<std::future<Packed>> jobs;
    for (const auto& p : paths)
        jobs.push_back(std::async(std::launch::async, [&dist, p] {
            const std::string data = read_file(dist / p.substr(1));
            const bool script = p.size() > 3 && p.compare(p.size() - 3, 3, ".js") == 0;
            return Packed{brotli(data), data.size(), script ? sha256_source(data) : "",
                          sha256_hex(data)};
        }));

    std::string blob;
    std::ostringstream entries;
    std::ostringstream listing;  // what was embedded, for tests that compare served bytes
    std::vector<std::string> script_hashes;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Packed p = jobs[i].get();
        entries << "\n    {" << c_string(paths[i]) << ", " << paths[i].size() << ", " << blob.size()
                << ", " << p.compressed.size() << ", " << p.size << "},";
        blob += p.compressed;
        listing << p.sha256_hex << "  " << paths[i] << "\n";
        if (!p.script_hash.empty()) script_hashes.push_back(p.script_hash);
    }
    blob.push_back('\0');  // never an empty section
    const Table table = build_table(paths);

    std::ostringstream cpp;
    cpp << "// Generated by shell/tools/embed from the web build. Do not edit.\n"
        << "// blob fingerprint " << orvik::phash::hash(7, blob) << "\n"
        << "#include \"generated.hpp\"\n\n"
#if defined(__APPLE__)
        << "__asm__(\".section __DATA,__const\\n.globl _orvik_asset_blob\\n.p2align 4\\n"
        << "_orvik_asset_blob:\\n.incbin \\\"" << fs::absolute(out_bin).string()
        << "\\\"\\n.text\\n\");\n"
#else
        << "__asm__(\".pushsection .rodata\\n.globl orvik_asset_blob\\n.balign 16\\n"
        << "orvik_asset_blob:\\n.incbin \\\"" << fs::absolute(out_bin).string()
        << "\\\"\\n.popsection\\n\");\n"
#endif
        << "extern \"C\" const unsigned char orvik_asset_blob[];\n\n"
        << "namespace orvik::generated {\n"
        << "const AssetEntry kAssets[] = {" << entries.str() << "\n};\n"
        << "const std::size_t kAssetCount = " << paths.size() << ";\n"
        << "const std::uint32_t kDisplacements[] = {" << array_body(table.displacements) << "\n};\n"
        << "const std::size_t kBucketCount = " << table.displacements.size() << ";\n"
        << "const std::int32_t kSlots[] = {" << array_body(table.slots) << "\n};\n"
        << "const std::size_t kSlotCount = " << table.slots.size() << ";\n"
        << "const unsigned char* const kAssetBlob = orvik_asset_blob;\n"
        << "const char* const kScriptHashes[] = {";
    for (const auto& h : script_hashes) cpp << "\n    " << c_string(h) << ",";
    cpp << (script_hashes.empty() ? "nullptr" : "") << "\n};\n"
        << "const std::size_t kScriptHashCount = " << script_hashes.size() << ";\n"
        << "}  // namespace orvik::generated\n";

    write_file(out_bin, blob);
    write_file(fs::path(out_bin).replace_extension(".sha256"), listing.str());
    write_file(out_cpp, cpp.str());
    return 0;
}

int embed_manifest(const fs::path& config_path, const fs::path& out_cpp) {
    const auto config = nlohmann::json::parse(read_file(config_path));
    const std::string csp =
        orvik::manifest::join_csp(orvik::manifest::build_csp_directives(config));
    const auto str = [&](const nlohmann::json& j, const char* key) {
        if (!j.contains(key) || !j[key].is_string())
            throw std::runtime_error(std::string("build configuration lacks ") + key);
        return c_string(j[key].get<std::string>());
    };
    std::ostringstream cpp;
    cpp << "// Generated by shell/tools/embed from the build configuration. Do not edit.\n"
        << "#include \"generated.hpp\"\n\nnamespace orvik::generated {\n"
        << "const char kIdentifier[] = " << str(config, "identifier") << ";\n"
        << "const char kProductName[] = " << str(config, "productName") << ";\n"
        << "const char kVersion[] = " << str(config, "version") << ";\n"
        << "const char kCsp[] = " << c_string(csp) << ";\n"
        << "const char kUpdaterEndpoint[] = " << str(config.at("updater"), "endpoint") << ";\n"
        << "const char kUpdaterPubkey[] = " << str(config.at("updater"), "pubkey") << ";\n"
        << "const char kServiceDomain[] = " << str(config, "serviceDomain") << ";\n"
        << "const char kPublicWebOrigin[] = " << str(config, "publicWebOrigin") << ";\n"
        << "}  // namespace orvik::generated\n";
    write_file(out_cpp, cpp.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 4 && args[0] == "assets") return embed_assets(args[1], args[2], args[3]);
        if (args.size() == 3 && args[0] == "manifest") return embed_manifest(args[1], args[2]);
        std::cerr
            << "usage: embed assets <dir> <out.cpp> <out.bin> | embed manifest <json> <out.cpp>\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "embed: " << e.what() << "\n";
        return 1;
    }
}
