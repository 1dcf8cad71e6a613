#include "code_pages.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#if defined(__linux__)
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#endif

namespace orvik {
namespace {

std::optional<std::uintptr_t> hex(std::string_view text) {
    std::uintptr_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The next space-separated word of `line` from `pos`.
std::string_view next_word(std::string_view line, std::size_t& pos) {
    const auto start = line.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) {
        pos = line.size();
        return {};
    }
    const auto end = std::min(line.find(' ', start), line.size());
    pos = end;
    return line.substr(start, end - start);
}

// One mapping of smaps, from its heading line
// ("start-end perms offset dev inode [path]") and the fields after it.
struct Mapping {
    AddressRange range;
    std::string_view perms;
    bool has_inode = false;
    std::optional<std::size_t> anonymous_kib;
    std::size_t rss_kib = 0;

    static std::optional<Mapping> heading(std::string_view line) {
        std::size_t pos = 0;
        const auto span = next_word(line, pos);
        const auto dash = span.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        const auto start = hex(span.substr(0, dash)), end = hex(span.substr(dash + 1));
        if (!start || !end) return std::nullopt;
        Mapping m;
        m.range = {*start, *end};
        m.perms = next_word(line, pos);
        next_word(line, pos);  // offset
        next_word(line, pos);  // device
        const auto inode = next_word(line, pos);
        if (m.perms.size() != 4 || inode.empty()) return std::nullopt;
        m.has_inode = inode != "0";
        return m;
    }

    bool releasable(const std::vector<AddressRange>& segments) const {
        if (perms[1] == 'w' || perms[3] != 'p' || !has_inode) return false;
        // No count at all is no proof of an unchanged mapping.
        if (!anonymous_kib || *anonymous_kib != 0) return false;
        return std::any_of(segments.begin(), segments.end(), [&](const AddressRange& s) {
            return s.start <= range.start && range.end <= s.end;
        });
    }
};

// "Name:   123 kB" → 123 for the field `name`.
std::optional<std::size_t> field_kib(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != ':')
        return std::nullopt;
    std::size_t pos = name.size() + 1;
    const auto number = next_word(line, pos);
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<ReleasableMapping> releasable_mappings(std::string_view smaps,
                                                   const std::vector<AddressRange>& segments) {
    std::vector<ReleasableMapping> out;
    std::optional<Mapping> current;
    const auto finish = [&] {
        if (current && current->releasable(segments))
            out.push_back({current->range, current->rss_kib * 1024});
        current.reset();
    };
    std::size_t from = 0;
    while (from < smaps.size()) {
        const auto to = std::min(smaps.find('\n', from), smaps.size());
        const auto line = smaps.substr(from, to - from);
        from = to + 1;
        if (auto heading = Mapping::heading(line)) {
            finish();
            current = heading;
        } else if (current) {
            if (const auto kib = field_kib(line, "Anonymous")) current->anonymous_kib = kib;
            if (const auto kib = field_kib(line, "Rss")) current->rss_kib = *kib;
        }
    }
    finish();
    return out;
}

#if defined(__linux__)

namespace {

// Memory for reading a file of /proc, mapped outside the C library's allocator: a block this large
// from malloc would, once freed, raise its threshold for serving large blocks from mappings of
// their own, and the heaps of the process (and of every process the engine's zygote forks) would
// keep more memory for the rest of its life.
class ProcBuffer {
  public:
    ProcBuffer() = default;
    ProcBuffer(const ProcBuffer&) = delete;
    ProcBuffer& operator=(const ProcBuffer&) = delete;
    ~ProcBuffer() {
        if (data_ != nullptr) munmap(data_, size_);
    }

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Twice the size (the first time 1 MiB), the content kept; false when no memory is left.
    bool grow() {
        const std::size_t size = size_ == 0 ? std::size_t{1} << 20 : size_ * 2;
        void* p = data_ == nullptr ? mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                   : mremap(data_, size_, size, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) return false;
        data_ = static_cast<char*>(p);
        size_ = size;
        return true;
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Reads the whole of a file of /proc (its size is known only by reading it) into `buffer`; its
// length, or nothing.
std::optional<std::size_t> read_proc(const char* path, ProcBuffer& buffer) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size() && !buffer.grow()) {
            close(fd);
            return std::nullopt;
        }
        const ssize_t n = read(fd, buffer.data() + used, buffer.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            if (n < 0) return std::nullopt;
            return used;
        }
        used += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::vector<AddressRange> loaded_read_only_segments() {
    std::vector<AddressRange> segments;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& out = *static_cast<std::vector<AddressRange>*>(data);
            const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0) continue;
                const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                const std::uintptr_t end = start + ph.p_memsz;
                out.push_back({start & ~(page - 1), (end + page - 1) & ~(page - 1)});
            }
            return 0;
        },
        &segments);
    return segments;
}

// Calls `each` with every mapping releasable now. The dynamic linker holds its lock over the whole
// iteration (and takes it again, recursively, for the one inside): no object is loaded or unloaded
// until `each` has run for all of them, so every range read stays the object's it was read as.
template <typename Each>
void with_releasable_mappings(Each each) {
    dl_iterate_phdr(
        [](dl_phdr_info*, std::size_t, void* data) {
            ProcBuffer buffer;
            const auto length = read_proc("/proc/self/smaps", buffer);
            if (!length) return 1;
            for (const auto& m : releasable_mappings(std::string_view(buffer.data(), *length),
                                                     loaded_read_only_segments()))
                (*static_cast<Each*>(data))(m);
            return 1;  // once, from inside the first object's turn
        },
        &each);
}

std::size_t release_mapped_code_pages() {
    std::size_t released = 0;
    with_releasable_mappings([&released](const ReleasableMapping& m) {
        if (madvise(reinterpret_cast<void*>(m.range.start), m.range.end - m.range.start,
                    MADV_DONTNEED) == 0)
            released += m.resident_bytes;
    });
    return released;
}

std::vector<AddressRange> pinned_releasable_code_ranges() {
    std::vector<AddressRange> ranges;
    with_releasable_mappings([&ranges](const ReleasableMapping& m) { ranges.push_back(m.range); });
    // The executable and what it loaded at its start are never unloaded; whatever else is loaded
    // by now stays too.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const auto& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return ranges;
}

#else

std::vector<AddressRange> loaded_read_only_segments() { return {}; }

std::vector<AddressRange> pinned_releasable_code_ranges() { return {}; }

// Other systems manage a program's clean code pages by themselves.
std::size_t release_mapped_code_pages() { return 0; }

#endif

}  // namespace orvik
