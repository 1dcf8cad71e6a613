#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "code_pages.hpp"

namespace orvik {
namespace {

std::string mapping(const std::string& heading, std::size_t rss_kib, const char* anonymous_kib) {
    std::string text = heading + "\nSize:               64 kB\n" +
                       "Rss:                " + std::to_string(rss_kib) + " kB\n" +
                       "Pss:                 8 kB\n";
    if (anonymous_kib) text += std::string("Anonymous:          ") + anonymous_kib + " kB\n";
    return text + "VmFlags: rd mr mw me\n";
}

TEST(CodePages, OnlyUnchangedPrivateReadOnlyFileMappingsInsideLoadedSegmentsAreReleased) {
    const std::vector<AddressRange> segments = {{0x1000, 0x9000}, {0x20000, 0x30000}};
    const std::string lib = " 00000000 fe:00 1234   /usr/lib/libx.so";
    struct Case {
        const char* what;
        std::string heading;
        const char* anonymous_kib;
        bool released;
    };
    const std::vector<Case> cases = {
        {"code", "00001000-00005000 r-xp" + lib, "0", true},
        {"constants and tables", "00020000-00030000 r--p" + lib, "0", true},
        {"relocated read-only data", "00005000-00009000 r--p" + lib, "16", false},
        {"code with a breakpoint written into it", "00001000-00005000 r-xp" + lib, "4", false},
        {"writable data", "00001000-00005000 rw-p" + lib, "0", false},
        {"a shared mapping", "00001000-00005000 r--s 00000000 fe:00 77   /dev/shm/x", "0", false},
        {"no file behind it", "00001000-00005000 r-xp 00000000 00:00 0   [vdso]", "0", false},
        {"a file outside every loaded segment",
         "00040000-00050000 r--p 00000000 fe:00 99   /usr/share/fonts/a.ttf", "0", false},
        {"reaching past its segment", "00008000-0000a000 r-xp" + lib, "0", false},
        {"no count of changed pages", "00001000-00005000 r-xp" + lib, nullptr, false},
    };
    std::string all;
    for (const auto& c : cases) {
        const std::string smaps = mapping(c.heading, 12, c.anonymous_kib);
        EXPECT_EQ(releasable_mappings(smaps, segments).size(), c.released ? 1u : 0u) << c.what;
        all += smaps;
    }
    // Many mappings in a row: each is judged by its own fields and keeps its resident size.
    EXPECT_EQ(releasable_mappings(all, segments),
              (std::vector<ReleasableMapping>{{{0x1000, 0x5000}, 12 * 1024},
                                              {{0x20000, 0x30000}, 12 * 1024}}));
}

#if defined(__linux__)
// What follows reads the kernel's own account of this process (/proc).

// A file of a few pages, mapped privately and read through, as the kernel reports it.
class CodePagesOfAFile : public ::testing::Test {
  protected:
    static constexpr std::size_t kPages = 8;

    void SetUp() override {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        char path[] = "/tmp/orvik-code-pages-XXXXXX";
        fd_ = mkstemp(path);
        ASSERT_GE(fd_, 0);
        unlink(path);
        const std::string bytes(kPages * page_, 'x');
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void TearDown() override {
        if (base_) munmap(base_, kPages * page_);
        if (fd_ >= 0) close(fd_);
    }

    AddressRange map(int prot) {
        base_ = static_cast<char*>(mmap(nullptr, kPages * page_, prot, MAP_PRIVATE, fd_, 0));
        EXPECT_NE(base_, MAP_FAILED);
        volatile char sum = 0;
        for (std::size_t i = 0; i < kPages * page_; i += page_) sum = sum + base_[i];
        const auto start = reinterpret_cast<std::uintptr_t>(base_);
        return {start, start + kPages * page_};
    }

    static std::string own_smaps() {
        std::ifstream in("/proc/self/smaps");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::size_t page_ = 0;
    int fd_ = -1;
    char* base_ = nullptr;
};

TEST_F(CodePagesOfAFile, AnUnchangedMappingIsFoundWithWhatItHolds) {
    const AddressRange range = map(PROT_READ);
    const auto found = releasable_mappings(own_smaps(), {range});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].range, range);
    EXPECT_EQ(found[0].resident_bytes, kPages * page_);
}

TEST_F(CodePagesOfAFile, AMappingWithAPageOfItsOwnIsKept) {
    const AddressRange range = map(PROT_READ | PROT_WRITE);
    base_[page_] = 'y';  // the process's own copy of that page, the file keeps 'x'
    ASSERT_EQ(mprotect(base_, kPages * page_, PROT_READ), 0);
    EXPECT_TRUE(releasable_mappings(own_smaps(), {range}).empty());
}

// The resident pages of this process that are not its own (anonymous) ones, in KiB.
std::size_t resident_file_kib() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    long rss = 0, anonymous = 0;
    while (std::getline(in, line)) {
        std::sscanf(line.c_str(), "Rss: %ld", &rss);
        std::sscanf(line.c_str(), "Anonymous: %ld", &anonymous);
    }
    return static_cast<std::size_t>(rss - anonymous);
}

// This process's own loaded code: what it maps goes, and the code runs on afterwards from the file.
TEST(CodePages, ReleasingTheLoadedCodeKeepsItRunning) {
    const auto segments = loaded_read_only_segments();
    const auto holds = [&](const void* address) {
        const auto a = reinterpret_cast<std::uintptr_t>(address);
        return std::any_of(segments.begin(), segments.end(),
                           [&](const AddressRange& s) { return s.start <= a && a < s.end; });
    };
    EXPECT_TRUE(holds(reinterpret_cast<const void*>(&release_mapped_code_pages)));  // this program
    EXPECT_TRUE(holds(reinterpret_cast<const void*>(&snprintf)));                   // the C library

    const std::size_t before = resident_file_kib();
    EXPECT_GT(release_mapped_code_pages(), 0u);
    EXPECT_LT(resident_file_kib(), before);
    // Code and constants of this program and the C library, mapped back in as they run.
    char text[32];
    std::snprintf(text, sizeof text, "%d-%s", 42, "pages");
    EXPECT_STREQ(text, "42-pages");
    std::vector<int> v = {3, 1, 2};
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3}));
}

// Written at run time, and relocated by the dynamic linker (pointers in read-only data): neither
// may come back from the file as it was.
int g_written = 0;
const char* const kRelocated[] = {"first", "second"};

TEST(CodePages, PinnedRangesReleasedLaterLoseNothingButTheirPages) {
    g_written = 42;
    const auto segments = loaded_read_only_segments();
    const auto ranges = pinned_releasable_code_ranges();
    ASSERT_FALSE(ranges.empty());
    for (const auto& r : ranges)
        EXPECT_TRUE(std::any_of(
            segments.begin(), segments.end(),
            [&](const AddressRange& s) { return s.start <= r.start && r.end <= s.end; }))
            << std::hex << r.start;
    // What the child process does later, from its signal handler.
    const std::size_t before = resident_file_kib();
    for (const auto& r : ranges)
        ASSERT_EQ(madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED), 0);
    EXPECT_LT(resident_file_kib(), before);
    EXPECT_EQ(g_written, 42);
    EXPECT_STREQ(kRelocated[1], "second");
    char text[32];
    std::snprintf(text, sizeof text, "%s-%d", kRelocated[0], g_written);
    EXPECT_STREQ(text, "first-42");
}

#endif

}  // namespace
}  // namespace orvik
