#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvik {

// How many arenas the C library's allocator keeps in the engine's processes. glibc gives each new
// thread an arena of its own, up to eight per core, and never returns one: the short-lived threads
// of the renderer's pool that serve the calls one after another each leave freed memory in an arena
// the next call's allocations seldom reach again. Two arenas keep a busy thread off a locked one
// while the memory freed by past calls serves the next.
constexpr int kMallocArenaMax = 2;

// The user's own allocator settings, as the environment gave them.
struct AllocatorEnvironment {
    std::optional<std::string> tunables;  // GLIBC_TUNABLES
    bool arena_max_set = false;           // MALLOC_ARENA_MAX
};

// Whether the user chose an arena limit of their own (in GLIBC_TUNABLES or MALLOC_ARENA_MAX).
bool user_limits_arenas(const AllocatorEnvironment& user);

// MALLOC_ARENA_MAX for the engine's processes, or nothing to set when the user chose a limit of
// their own. (Not GLIBC_TUNABLES: glibc moves that variable's text out of the block the command
// line and environment share, and the engine's processes could then no longer write their titles
// there.)
std::optional<std::string> engine_arena_max(const AllocatorEnvironment& user,
                                            int arena_max = kMallocArenaMax);

// The environment's allocator settings of this process.
AllocatorEnvironment allocator_environment();

}  // namespace orvik
