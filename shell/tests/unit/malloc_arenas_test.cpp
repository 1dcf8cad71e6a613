#include <gtest/gtest.h>

#include "malloc_arenas.hpp"

namespace orvik {
namespace {

TEST(MallocArenas, TheEnginesProcessesGetOurLimitUnlessTheUserChoseOne) {
    struct Case {
        AllocatorEnvironment user;
        std::optional<std::string> arena_max;
    };
    const std::vector<Case> cases = {
        {{}, "2"},
        {{std::string()}, "2"},
        // Other tunables of the user's are no limit (nor is a name that only begins like it).
        {{"glibc.malloc.tcache_count=0"}, "2"},
        {{"glibc.malloc.arena_test=1:glibc.cpu.hwcaps=-AVX2"}, "2"},
        {{"glibc.malloc.arena_max_x=1"}, "2"},
        // A limit of the user's own, wherever they gave it, is left as it is.
        {{"glibc.malloc.arena_max=8"}, std::nullopt},
        {{"glibc.malloc.check=3:glibc.malloc.arena_max=1"}, std::nullopt},
        {{std::nullopt, true}, std::nullopt},
        {{"glibc.malloc.check=3", true}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine_arena_max(c.user), c.arena_max)
            << c.user.tunables.value_or("(unset)") << " MALLOC_ARENA_MAX "
            << (c.user.arena_max_set ? "set" : "unset");
}

}  // namespace
}  // namespace orvik
