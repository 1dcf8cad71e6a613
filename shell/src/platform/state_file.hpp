// The shell's own state files (window placement, key-value stores): UTF-8 text in
// regular files of bounded size, written whole by an atomic rename.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvik {

// Far above what the program writes; a larger file is corrupt, not read.
inline constexpr std::size_t kMaxStateFileBytes = 4 * 1024 * 1024;

struct StateFileRead {
    enum class Kind { Missing, Text, Corrupt };
    Kind kind;
    std::string text;  // Text: the whole file
    std::string why;   // Corrupt: what is wrong with it
};

// Reads a state file without following a link and without reading more than
// `max_bytes`: a link, anything but a regular file, a larger file and one that is
// not UTF-8 are corrupt (and left as they are).
StateFileRead read_state_file(const std::string& path, std::size_t max_bytes = kMaxStateFileBytes);

// Writes `text` to a new file (user-only) beside `path` and renames it over `path`,
// so that a link there is replaced itself and its target never touched. Text over
// `max_bytes` is refused: it could not be read back. Nothing on success; else why.
std::optional<std::string> write_state_file(const std::string& path, std::string_view text,
                                            std::size_t max_bytes = kMaxStateFileBytes);

// Moves a corrupt file (or link) aside to "<path>.corrupt", so that a fresh file can be
// written without destroying it. Nothing on success or when there is none; else why.
std::optional<std::string> set_state_file_aside(const std::string& path);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_utf8(std::string_view bytes);

}  // namespace orvik
