#pragma once

class QWebEnginePage;

namespace orvik {

// The heap of the program's own process (the C library's allocator; the renderers are processes of
// their own).
// The engine's start allocates and frees a great deal; left alone, the allocator keeps the freed
// pages with the process for as long as it runs.

// Hands the heap pages freed during the start back to the system once, a few seconds after the
// page's first load has finished (the first screen is built by then and the program goes idle).
void release_freed_heap_after_first_load(QWebEnginePage& page);

}  // namespace orvik
