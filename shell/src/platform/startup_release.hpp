#pragma once

class QWebEnginePage;

namespace orvik {

// The memory the program's own process holds only because the engine started: the heap it
// allocated and freed (the C library's allocator keeps freed pages with the process for as long as
// it runs), and the pages of code and tables that the start ran once (code_pages.hpp). The
// renderer is a process of its own: it drops its own code pages when told (renderer_release.hpp).

// Hands both back to the system once, a few seconds after the page's first load has finished (the
// first screen is built by then and the program goes idle), and tells the page's renderer to do
// the same with its code pages. What runs later is mapped back in as it runs.
void release_startup_memory_after_first_load(QWebEnginePage& page);

}  // namespace orvik
