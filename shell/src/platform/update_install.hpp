// Unpacking a verified update archive and putting its program in place of the
// running one, atomically: the old file stays whole until the rename.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvik::update {

// The program's name inside the archive (a .tar.gz).
inline constexpr std::string_view kArchivedProgram = "orvik-phone";

struct Unusable {
    std::string why;
};

// The bytes of the archive's program, or why the archive is unusable.
std::variant<std::string, Unusable> program_from_archive(std::string_view tar_gz);

// Writes `program` beside `target`, with target's file mode, and renames it over
// target. Nothing on success; else why, with target untouched.
std::optional<std::string> replace_program(const std::string& target, std::string_view program);

}  // namespace orvik::update
