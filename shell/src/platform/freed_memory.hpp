#pragma once

namespace orvik {

// Hands the heap this process has freed back to the system. The C library's allocator keeps freed
// pages with the process for as long as it runs: after a large transfer (a refused update download)
// they would count to its resident memory for the rest of the run.
void return_freed_heap_to_system();

}  // namespace orvik
