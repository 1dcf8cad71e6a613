#include "update_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvik::update {
namespace {

// Far above any build of the program; a larger archive is refused, not unpacked.
constexpr std::size_t kMaxUnpacked = 1024ull * 1024 * 1024;
constexpr std::size_t kBlock = 512;

std::variant<std::string, Unusable> gunzip(std::string_view in) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return Unusable{"cannot unpack the archive"};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::string out;
    int status = Z_OK;
    char chunk[64 * 1024];
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.append(chunk, sizeof chunk - z.avail_out);
        if (out.size() > kMaxUnpacked) status = Z_MEM_ERROR;
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) status = Z_BUF_ERROR;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return Unusable{"the archive is damaged or truncated"};
    return out;
}

std::optional<unsigned long long> octal(std::string_view field) {
    unsigned long long v = 0;
    bool any = false;
    for (char c : field) {
        if (c == '\0' || c == ' ') {
            if (any) break;
            continue;
        }
        if (c < '0' || c > '7') return std::nullopt;
        v = v * 8 + static_cast<unsigned>(c - '0');
        any = true;
    }
    return any ? std::optional(v) : std::nullopt;
}

std::string_view cstr(std::string_view field) { return field.substr(0, field.find('\0')); }

}  // namespace

std::variant<std::string, Unusable> program_from_archive(std::string_view tar_gz) {
    auto unpacked = gunzip(tar_gz);
    if (auto* bad = std::get_if<Unusable>(&unpacked)) return *bad;
    const std::string_view tar = std::get<std::string>(unpacked);
    for (std::size_t at = 0; at + kBlock <= tar.size();) {
        const auto header = tar.substr(at, kBlock);
        if (header.find_first_not_of('\0') == std::string_view::npos) break;  // end of archive
        const auto size = octal(header.substr(124, 12));
        if (!size) return Unusable{"the archive is damaged"};
        const std::size_t data = at + kBlock;
        if (*size > tar.size() - data) return Unusable{"the archive is truncated"};
        std::string name(cstr(header.substr(0, 100)));
        if (cstr(header.substr(257, 6)) == "ustar") {
            const auto prefix = cstr(header.substr(345, 155));
            if (!prefix.empty()) name = std::string(prefix) + "/" + name;
        }
        if (name.starts_with("./")) name.erase(0, 2);
        const char type = header[156];
        if ((type == '0' || type == '\0') && name == kArchivedProgram) {
            if (*size == 0) return Unusable{"the archive's program is empty"};
            return std::string(tar.substr(data, *size));
        }
        at = data + (*size + kBlock - 1) / kBlock * kBlock;
    }
    return Unusable{"the archive holds no " + std::string(kArchivedProgram)};
}

std::optional<std::string> replace_program(const std::string& target, std::string_view program) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "cannot read the installed program: " + std::string(std::strerror(errno));
    const auto path = std::filesystem::path(target);
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".update-XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return "cannot write beside the installed program: " + std::string(std::strerror(errno));

    auto fail = [&](const char* what) {
        const std::string text = std::string(what) + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return text;
    };
    for (std::size_t done = 0; done < program.size();) {
        const auto n = ::write(fd, program.data() + done, program.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write the new program");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) return fail("cannot set the new program's mode");
    if (::fsync(fd) != 0) return fail("cannot write the new program");
    ::close(fd);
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
