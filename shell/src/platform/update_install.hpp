// Unpacking a verified update archive and putting its program in place of the
// running one, atomically: the old file stays whole until the rename.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvik::update {

// The program's name inside the archive (a .tar.gz).
inline constexpr std::string_view kArchivedProgram = "orvik-phone";

// Far above any build of the program: an archive that unpacks to more is refused as
// soon as it gets there (or as soon as a member says it would).
inline constexpr std::size_t kMaxUnpackedBytes = 512ull * 1024 * 1024;

struct Unusable {
    std::string why;
};

// The bytes of the archive's one program, or why the archive is unusable: none or
// more than one member of that name (an extracting tool would keep another one than
// this reader), bytes after the compressed stream, damage, or more than
// `max_unpacked` bytes unpacked.
std::variant<std::string, Unusable> program_from_archive(
    std::string_view tar_gz, std::size_t max_unpacked = kMaxUnpackedBytes);

// The text for an update over the size limit.
std::string too_large_text(std::size_t limit);

// Writes `program` beside `target`, with target's file mode, and renames it over
// target. Nothing on success; else why, with target untouched.
std::optional<std::string> replace_program(const std::string& target, std::string_view program);

}  // namespace orvik::update
