/*
 * Decides whether the engine's processes get an arena limit, which they do only if the environment
 * holds none from the user.
 */
#include "malloc_arenas.hpp"

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>

namespace orvik {
namespace {

constexpr char kArenaTunable[] = "glibc.malloc.arena_max";

}  // namespace

bool user_limits_arenas(const AllocatorEnvironment& user) {
    if (user.arena_max_set) return true;
    if (!user.tunables) return false;
    // "name=value:name=value": any item naming the limit is the user's choice.
    const std::string_view text = *user.tunables;
    std::size_t from = 0;
    while (from <= text.size()) {
        // A missing colon gives npos, clamped to the length, so the last item needs none:
        // "a=1:b=2" yields [0,3) and [4,7), then from is 8 and the loop ends.
        const auto to = std::min(text.find(':', from), text.size());
        const auto item = text.substr(from, to - from);
        // The whole name must match; a longer name that starts alike doesn't count.
        if (item.substr(0, item.find('=')) == kArenaTunable) return true;
        from = to + 1;
    }
    return false;
}

std::optional<std::string> engine_arena_max(const AllocatorEnvironment& user, int arena_max) {
    if (user_limits_arenas(user)) return std::nullopt;
    return std::to_string(arena_max);
}

AllocatorEnvironment allocator_environment() {
    AllocatorEnvironment env;
    if (qEnvironmentVariableIsSet("GLIBC_TUNABLES"))
        env.tunables = qgetenv("GLIBC_TUNABLES").toStdString();
    env.arena_max_set = qEnvironmentVariableIsSet("MALLOC_ARENA_MAX");
    return env;
}

}  // namespace orvik
