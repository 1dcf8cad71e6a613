#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvik {

// The program's loaded code as this process maps it. The engine's start runs a great deal of code
// once (the dynamic linker's relocation pass, the engine's set-up), and the kernel maps every page
// it touched, and the pages around each one, into the process for as long as it runs. Mapped
// executable pages are the ones the kernel keeps longest when memory runs short, and they count to
// the program's resident memory.

// An address range [start, end) of this process.
struct AddressRange {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool operator==(const AddressRange&) const = default;
};

// A mapping whose page-table entries can go, and the resident memory it held.
struct ReleasableMapping {
    AddressRange range;
    std::size_t resident_bytes = 0;
    bool operator==(const ReleasableMapping&) const = default;
};

// The segments that are not writable of every program file the dynamic linker has loaded (the
// executable and its shared libraries): code, constants, symbol and relocation tables.
std::vector<AddressRange> loaded_read_only_segments();

// The mappings in `smaps` (the text of /proc/self/smaps) that lie inside one of `segments` and lose
// nothing when their pages are unmapped: private, not writable, backed by a file, and without a
// page this process changed (no anonymous pages, which is what a relocated or patched page
// becomes). A later access maps the same page of the file again.
std::vector<ReleasableMapping> releasable_mappings(std::string_view smaps,
                                                   const std::vector<AddressRange>& segments);

// Unmaps the pages of the loaded code that this process holds without a change of its own; what
// runs afterwards is mapped back from the page cache. Answers the resident bytes released. Linux
// only; elsewhere it does nothing and answers 0.
std::size_t release_mapped_code_pages();

// The ranges release_mapped_code_pages() would release now, with the objects they belong to held
// loaded for the rest of the process's life (so that no other mapping can ever take their place);
// for a process that releases them again later, when it can no longer read its own mappings.
// Linux only; elsewhere empty.
std::vector<AddressRange> pinned_releasable_code_ranges();

}  // namespace orvik
