// Hash-and-displace perfect hash shared by the build-time generator and the
// run-time lookup, so both sides agree on every slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvik::phash {

constexpr std::uint64_t hash(std::uint64_t seed, std::string_view key) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    // Final avalanche so nearby seeds give unrelated slots.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

constexpr std::size_t bucket_of(std::string_view key, std::size_t bucket_count) {
    return static_cast<std::size_t>(hash(0, key) % bucket_count);
}

constexpr std::size_t slot_of(std::string_view key, std::uint32_t displacement,
                              std::size_t slot_count) {
    return static_cast<std::size_t>(hash(displacement, key) % slot_count);
}

}  // namespace orvik::phash
