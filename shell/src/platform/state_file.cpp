/*
 * Reads and writes a text file so that a reader gets either whole, valid UTF-8 within a size limit
 * or a reason why not. Reading checks the path, then the opened descriptor, then the bytes as they
 * arrive, since the file can change between these steps. Writing fills a temporary file in the
 * same directory and renames it over the target, so a failed write leaves the old content in
 * place. Error texts are built from errno, which must be read before another system call changes
 * it.
 */
#include "state_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvik {
namespace {

std::string errno_text() { return std::strerror(errno); }

std::string mib(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

StateFileRead corrupt(std::string why) {
    return {StateFileRead::Kind::Corrupt, {}, std::move(why)};
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool is_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
        // C0 and C1 could only start a two-byte form of plain ASCII, so they end in the refusal
        // below, as does a stray 80 to BF.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;  // overlong
            if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;  // overlong
            if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // n bytes must follow the first: E2 82 at the end has 2 left and n is 2, so it is refused,
        // while E2 82 AC has 3 and goes on.
        if (s.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
        }
        i += n + 1;
    }
    return true;
}

StateFileRead read_state_file(const std::string& path, std::size_t max_bytes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {StateFileRead::Kind::Missing, {}, {}};
        return corrupt(path + " cannot be read: " + errno_text());
    }
    if (S_ISLNK(st.st_mode)) return corrupt(path + " is a symbolic link");
    if (!S_ISREG(st.st_mode)) return corrupt(path + " is not a regular file");
    if (std::size_t(st.st_size) > max_bytes)
        return corrupt(path + " is larger than " + mib(max_bytes));
    // Opened as what was looked at: no link, nothing that blocks.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return corrupt(path + " cannot be read: " + errno_text());
    // The path may have been replaced since lstat; this also refreshes st_size for the buffer
    // below.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return corrupt(path + " is not a regular file");
    std::string text;
    // One byte more than expected: a 10-byte file gets 11, so the read that finds the end needs no
    // growth. Growth stops at max_bytes + 1, and filling that last byte proves the file too large.
    text.resize(std::min<std::size_t>(std::size_t(st.st_size), max_bytes) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (got > max_bytes) return corrupt(path + " is larger than " + mib(max_bytes));
            text.resize(std::min(text.size() * 2, max_bytes + 1));
        }
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return corrupt(path + " cannot be read: " + errno_text());
        if (n == 0) break;
        got += std::size_t(n);
    }
    text.resize(got);
    if (!is_utf8(text)) return corrupt(path + " is not UTF-8 text");
    return {StateFileRead::Kind::Text, std::move(text), {}};
}

std::optional<std::string> write_state_file(const std::string& path, std::string_view text,
                                            std::size_t max_bytes) {
    if (text.size() > max_bytes) return "it would be larger than " + mib(max_bytes);
    const std::filesystem::path target(path);
    std::error_code ec;
    // ec is not looked at: if the directory is still missing, mkostemp fails below and that is
    // reported.
    std::filesystem::create_directories(target.parent_path(), ec);
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // user-only, never an existing file
    if (fd < 0) return "cannot write beside " + path + ": " + errno_text();
    // The reason is taken first, because close and unlink may overwrite errno.
    const auto fail = [&](const char* what) {
        const std::string why = std::string(what) + ": " + errno_text();
        ::close(fd);
        ::unlink(temp.c_str());
        return why;
    };
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot write the file");
        done += std::size_t(n);
    }
    // Flushed before the rename, so that a crash does not leave the final name on content that was
    // never written out.
    if (::fsync(fd) != 0) return fail("cannot write the file");
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = "cannot put the file in place: " + errno_text();
        ::unlink(temp.c_str());
        return why;
    }
    return std::nullopt;
}

std::optional<std::string> set_state_file_aside(const std::string& path) {
    // A missing file counts as done; an earlier .corrupt file is replaced.
    if (::rename(path.c_str(), (path + ".corrupt").c_str()) == 0 || errno == ENOENT)
        return std::nullopt;
    return "cannot move " + path + " aside: " + errno_text();
}

}  // namespace orvik
