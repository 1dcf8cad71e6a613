// Tables the build generates from the web build and the deployment configuration.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvik::generated {

struct AssetEntry {
    // Must end in a zero that path_size leaves out: find uses the size, while the error text in
    // read treats it as a C string.
    const char* path;
    std::uint32_t path_size;
    std::uint64_t offset;  // into kAssetBlob
    std::uint32_t compressed_size;
    // Exact decompressed length; read allocates this much and rejects any other result.
    std::uint32_t size;
};

extern const AssetEntry kAssets[];
extern const std::size_t kAssetCount;
// One displacement per bucket, kBucketCount in all.
extern const std::uint32_t kDisplacements[];
extern const std::size_t kBucketCount;
// Other values index kAssets.
extern const std::int32_t kSlots[];  // -1: empty
extern const std::size_t kSlotCount;
extern const unsigned char* const kAssetBlob;
extern const char* const kScriptHashes[];
extern const std::size_t kScriptHashCount;

extern const char kIdentifier[];
extern const char kProductName[];
extern const char kVersion[];
extern const char kCsp[];
extern const char kUpdaterEndpoint[];
extern const char kUpdaterPubkey[];
extern const char kServiceDomain[];
extern const char kPublicWebOrigin[];

}  // namespace orvik::generated
