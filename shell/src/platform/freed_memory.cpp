/*
 * Trims the heap on glibc; does nothing with other libraries.
 */
#include "freed_memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvik {

void return_freed_heap_to_system() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace orvik
