// The program's own file, and its other executables: beside it in the build tree, or in the sibling
// folder of an installation (bin and libexec side by side).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvik {

// This process's program file; empty where the system does not say (outside Linux).
inline std::filesystem::path own_executable() {
#if defined(__linux__)
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return path;
#endif
    return {};
}

// `name` beside `executable`, else in `sibling` next to its folder; only a runnable regular file.
inline std::optional<std::filesystem::path> installed_beside(
    const std::filesystem::path& executable, std::string_view name, std::string_view sibling) {
    if (executable.empty()) return std::nullopt;
    const auto dir = executable.parent_path();
    for (const auto& candidate : {dir / name, dir / ".." / sibling / name}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate.lexically_normal();
    }
    return std::nullopt;
}

}  // namespace orvik
