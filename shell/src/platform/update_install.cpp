/*
 * Unpacks a gzip-compressed tar held in memory, takes the one program out of it and swaps it in
 * for the installed file. Inflated chunks go straight to a tar reader that keeps its place between
 * them, so a header or member may be split anywhere and only the program's bytes and short name
 * records are kept. The program is handed over only after the compressed stream has ended properly
 * with nothing behind it. Replacing is a separate step that takes the finished bytes, so an
 * unusable archive never touches the installed file.
 */
#include "update_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace orvik::update {
namespace {

constexpr std::size_t kBlock = 512;
// Extended headers carry names; nothing sensible needs more.
constexpr std::size_t kMaxExtendedHeader = 64 * 1024;

// Leading NULs and spaces are skipped and the first one after a digit ends the number: "0000644"
// and a NUL give 420. An empty field, another character or a value that would overflow gives
// nothing.
std::optional<unsigned long long> octal(std::string_view field) {
    unsigned long long v = 0;
    bool any = false;
    for (char c : field) {
        if (c == '\0' || c == ' ') {
            if (any) break;
            continue;
        }
        // The bound is tested before multiplying by 8, since an unsigned overflow would wrap
        // silently to a small size.
        if (c < '0' || c > '7' || v > (~0ull >> 3)) return std::nullopt;
        v = v * 8 + static_cast<unsigned>(c - '0');
        any = true;
    }
    return any ? std::optional(v) : std::nullopt;
}

std::string_view cstr(std::string_view field) { return field.substr(0, field.find('\0')); }

// A member name as an extracting tool places it: without leading "/" and "./".
std::string placed_name(std::string name) {
    // Repeats until neither prefix is left: "././/orvik-phone" loses "./", "./" and "/" in turn.
    for (;;) {
        if (name.starts_with('/'))
            name.erase(0, 1);
        else if (name.starts_with("./"))
            name.erase(0, 2);
        else
            return name;
    }
}

// The "path" record of a pax extended header ("<length> path=<value>\n" records).
std::optional<std::string> pax_path(std::string_view records) {
    // The last "path" record wins. A malformed record ends the scan, and what was found before it
    // still counts.
    std::optional<std::string> path;
    while (!records.empty()) {
        const auto space = records.find(' ');
        if (space == std::string_view::npos) return path;
        std::size_t length = 0;
        const auto digits = records.substr(0, space);
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), length);
        // The length counts the whole record, its own digits and the newline included: "20
        // path=orvik-phone\n" has 20 bytes, the space is at 2, and 17 bytes follow it. A length
        // not beyond the space would make the subtraction below wrap.
        if (ec != std::errc() || end != digits.data() + digits.size() || length <= space ||
            length > records.size())
            return path;
        std::string_view record = records.substr(space + 1, length - space - 1);
        if (record.ends_with('\n')) record.remove_suffix(1);
        if (record.starts_with("path=")) path = std::string(record.substr(5));
        records.remove_prefix(length);
    }
    return path;
}

// Reads the tar stream as it is unpacked, keeping only the program's bytes.
class TarReader {
  public:
    explicit TarReader(std::size_t max_unpacked) : max_unpacked_(max_unpacked) {}

    // False once the archive is found unusable (see `problem`).
    bool feed(std::string_view bytes) {
        // Counted before parsing, so skipped members, padding and bytes after the end mark use up
        // the limit too.
        unpacked_ += bytes.size();
        if (unpacked_ > max_unpacked_) return fail(too_large_text(max_unpacked_));
        while (!bytes.empty() && !ended_) {
            // The order matters: a member's data comes first, then its padding to the block edge,
            // and only then the next header. The counts live in the object, so the next chunk goes
            // on where this one stopped.
            if (data_left_ > 0) {
                const auto n = std::min<std::size_t>(data_left_, bytes.size());
                if (capture_) capture_->append(bytes.substr(0, n));
                data_left_ -= n;
                bytes.remove_prefix(n);
                if (data_left_ == 0 && !member_done()) return false;
            } else if (pad_left_ > 0) {
                const auto n = std::min<std::size_t>(pad_left_, bytes.size());
                pad_left_ -= n;
                bytes.remove_prefix(n);
            } else {
                const auto n = std::min(kBlock - header_.size(), bytes.size());
                header_.append(bytes.substr(0, n));
                bytes.remove_prefix(n);
                if (header_.size() == kBlock && !read_header()) return false;
            }
        }
        return true;
    }

    // The program once the whole stream was read, or why not.
    std::variant<std::string, Unusable> finish() {
        if (problem_) return Unusable{*problem_};
        // An archive may stop at a member's end without the closing zero block, but not inside a
        // header or a member's data.
        if (!ended_ && (data_left_ > 0 || !header_.empty()))
            return Unusable{"the archive is truncated"};
        if (programs_ > 1)
            return Unusable{"the archive holds more than one " + std::string(kArchivedProgram)};
        if (!program_) return Unusable{"the archive holds no " + std::string(kArchivedProgram)};
        if (program_->empty()) return Unusable{"the archive's program is empty"};
        // Moves the bytes out, so it can be called only once with a result.
        return std::move(*program_);
    }

    const std::optional<std::string>& problem() const { return problem_; }

  private:
    enum class Capture { None, Program, LongName, Pax };

    // The first problem is kept; later ones do not replace it.
    bool fail(std::string why) {
        if (!problem_) problem_ = std::move(why);
        return false;
    }

    bool read_header() {
        const std::string_view h = header_;
        // One all-zero block ends the archive; feed parses nothing after it.
        if (h.find_first_not_of('\0') == std::string_view::npos) {  // end of archive
            ended_ = true;
            header_.clear();
            return true;
        }
        const auto size = octal(h.substr(124, 12));
        if (!size) return fail("the archive is damaged");
        const char type = h[156];
        std::string name(cstr(h.substr(0, 100)));
        // Only this exact magic has a name prefix at offset 345. The old GNU format has a space
        // after "ustar" and uses that area for other fields, so it does not match.
        if (cstr(h.substr(257, 6)) == "ustar") {
            const auto prefix = cstr(h.substr(345, 155));
            if (!prefix.empty()) name = std::string(prefix) + "/" + name;
        }
        header_.clear();
        data_left_ = *size;
        // Size 700 leaves 188 bytes in its last block, so 324 are padding; the outer remainder
        // turns a full 512 into 0 for a size such as 1024.
        pad_left_ = (kBlock - *size % kBlock) % kBlock;
        capture_ = nullptr;
        kind_ = Capture::None;

        if (type == 'L' || type == 'x') {  // the next member's name, GNU or pax
            if (*size > kMaxExtendedHeader) return fail("the archive is damaged");
            extended_.clear();
            capture_ = &extended_;
            kind_ = type == 'L' ? Capture::LongName : Capture::Pax;
            // With no data, feed would never see the member complete, so it is finished here.
            return data_left_ > 0 || member_done();
        }
        // Their data is still skipped, because data_left_ is set and nothing captures it. A
        // pending name stays for the member that follows.
        if (type == 'g' || type == 'K') return true;  // no name of a member

        // A long name replaces the header's own, which may be cut short, and serves one member
        // only.
        if (next_name_) name = std::move(*next_name_);
        next_name_.reset();
        if (placed_name(std::move(name)) != kArchivedProgram) return true;
        // Whatever its kind, a later member of this name is what extracting keeps.
        ++programs_;
        if (programs_ > 1)
            return fail("the archive holds more than one " + std::string(kArchivedProgram));
        // These types are regular files. A directory or link of this name has been counted above
        // but gives no program, so finish reports that none is there.
        if (type != '0' && type != '\0' && type != '7') return true;
        // Refused before the reserve below, so that a size merely claimed in a header cannot cause
        // a huge allocation.
        if (*size > max_unpacked_) return fail(too_large_text(max_unpacked_));
        program_.emplace();
        program_->reserve(*size);
        capture_ = &*program_;
        kind_ = Capture::Program;
        return true;
    }

    // A member's data is complete.
    bool member_done() {
        if (kind_ == Capture::LongName)
            next_name_ = std::string(cstr(extended_));
        else if (kind_ == Capture::Pax)
            if (auto path = pax_path(extended_)) next_name_ = std::move(*path);
        capture_ = nullptr;
        kind_ = Capture::None;
        return true;
    }

    std::size_t max_unpacked_;
    std::size_t unpacked_ = 0;
    std::string header_;
    unsigned long long data_left_ = 0;
    unsigned long long pad_left_ = 0;
    // Points into this object's own strings, so the reader must not be copied or moved while a
    // member is being captured.
    std::string* capture_ = nullptr;
    Capture kind_ = Capture::None;
    std::string extended_;
    std::optional<std::string> next_name_;
    std::optional<std::string> program_;
    int programs_ = 0;
    bool ended_ = false;
    std::optional<std::string> problem_;
};

}  // namespace

// Whole MiB, rounded down: 536870912 reads as 512.
std::string too_large_text(std::size_t limit) {
    return "the update is too large (over " + std::to_string(limit / (1024 * 1024)) +
           " MiB unpacked)";
}

std::variant<std::string, Unusable> program_from_archive(std::string_view tar_gz,
                                                         std::size_t max_unpacked) {
    z_stream z{};
    // Adding 16 makes zlib accept the gzip format only and check its trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return Unusable{"cannot unpack the archive"};
    TarReader tar(max_unpacked);
    std::string_view in = tar_gz;
    int status = Z_OK;
    char chunk[64 * 1024];
    while (status == Z_OK) {
        // zlib's input count is narrower than size_t on 64-bit systems, so large input goes in
        // pieces of at most 1 GiB: 2.5 GiB takes three.
        if (z.avail_in == 0 && !in.empty()) {
            const std::size_t n = std::min<std::size_t>(in.size(), 1u << 30);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
            z.avail_in = static_cast<uInt>(n);
            in.remove_prefix(n);
        }
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        // The output of the final call is fed too, as inflate can return bytes together with the
        // end of the stream.
        if (!tar.feed(std::string_view(chunk, sizeof chunk - z.avail_out))) break;
        // No progress with all input used: the stream stops short.
        if (status == Z_OK && z.avail_in == 0 && in.empty() && z.avail_out != 0)
            status = Z_BUF_ERROR;
    }
    const bool trailing = status == Z_STREAM_END && (z.avail_in != 0 || !in.empty());
    inflateEnd(&z);
    // The reader's problem comes first: it stops the loop while the stream status may still be
    // Z_OK, which would otherwise be reported as damage.
    if (tar.problem()) return Unusable{*tar.problem()};
    if (status != Z_STREAM_END) return Unusable{"the archive is damaged or truncated"};
    // Another gzip member or stray bytes: another reader would see more than this one.
    if (trailing) return Unusable{"the archive has data after its end"};
    return tar.finish();
}

std::optional<std::string> replace_program(const std::string& target, std::string_view program) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "cannot read the installed program: " + std::string(std::strerror(errno));
    const auto path = std::filesystem::path(target);
    // In the same directory, so the rename stays within one file system and is atomic. mkstemp
    // replaces the X's in the string itself, which then holds the real name.
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".update-XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return "cannot write beside the installed program: " + std::string(std::strerror(errno));

    auto fail = [&](const char* what) {
        // The text is built first, because close and unlink may change errno.
        const std::string text = std::string(what) + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return text;
    };
    // write may take only part of the bytes, so it goes on from where it stopped; an interrupted
    // call is repeated.
    for (std::size_t done = 0; done < program.size();) {
        const auto n = ::write(fd, program.data() + done, program.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write the new program");
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file for its owner alone and not executable, so without this the new
    // program could not be started.
    if (::fchmod(fd, st.st_mode & 07777) != 0) return fail("cannot set the new program's mode");
    // The bytes must be on disk before the rename, or a crash could leave the program's name on an
    // incomplete file.
    if (::fsync(fd) != 0) return fail("cannot write the new program");
    ::close(fd);
    // The descriptor is already closed here, so the `fail` helper, which closes it, must not be
    // used.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const std::string text =
            "cannot put the new program in place: " + std::string(std::strerror(errno));
        ::unlink(temp.c_str());
        return text;
    }
    // The rename itself survives a crash only once the directory is written.
    if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

}  // namespace orvik::update
