#pragma once

#include <filesystem>
#include <string_view>

namespace orvik {

// A renderer of the program's own child process (orvik-web-process) drops the code pages its
// page's start ran once when told to; the program tells it once its first screen is built.

// Whether `cmdline` (the text of /proc/<pid>/cmdline: words apart by NULs, or by spaces once the
// engine has rewritten its title) is a renderer started from `web_process`.
bool is_renderer_of(std::string_view cmdline, const std::filesystem::path& web_process);

// Tells the process `pid` to drop those pages, if it is a renderer started from `web_process`;
// answers whether it was told. A process that ended, or whose number went to another one, is left
// alone. Linux only; elsewhere it does nothing and answers false.
bool tell_renderer_to_release_start_pages(long long pid, const std::filesystem::path& web_process);

}  // namespace orvik
