/*
 * Answers requests for static files from one folder, held open as a descriptor for the object's
 * lifetime. A request path first needs a known extension, then is walked one segment at a time
 * from that descriptor, and the file finally opened is measured, tagged and read. Each refusal on
 * the way gives the same empty result, so the caller cannot tell a forbidden name from an absent
 * one. serve changes no member and opens its own descriptors.
 */
#include "server/site_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace server {
namespace {

// 64 MiB. A file is read whole into the answer's body, so this also bounds the memory one answer
// takes.
constexpr off_t kMaxFileBytes = off_t{64} << 20;

struct Type {
    std::string_view extension;
    std::string_view type;
};
// An extension absent here is not served at all. The match is case-sensitive, and the order is
// free, since no entry is the ending of another.
constexpr Type kTypes[] = {
    {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"},
    {".css", "text/css; charset=utf-8"},    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"}, {".svg", "image/svg+xml"},
    {".png", "image/png"},                  {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},  {".data", "application/octet-stream"},
};

std::optional<std::string_view> typeOf(std::string_view name) {
    for (const Type& t : kTypes)
        if (name.ends_with(t.extension)) return t.type;
    return std::nullopt;
}

// Plain names only: letters, digits, '.', '_', '-', none starting with a dot.
bool plainSegment(std::string_view s) {
    // Refusing a leading dot shuts out "." and "..", so the walk cannot climb above the folder;
    // the empty check refuses "a//b.js".
    if (s.empty() || s.front() == '.') return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

}  // namespace

SiteFiles::SiteFiles(const std::string& folder) {
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) throw std::runtime_error("cannot open the site folder: " + std::string(std::strerror(errno)));
}

SiteFiles::~SiteFiles() {
    if (folder_ >= 0) ::close(folder_);
}

std::optional<Response> SiteFiles::serve(const std::string& path, const std::string& ifNoneMatch) const {
    std::string_view rest = path;
    if (!rest.starts_with('/')) return std::nullopt;
    rest.remove_prefix(1);
    if (rest.empty()) rest = "index.html";
    const auto type = typeOf(rest);
    if (!type) return std::nullopt;
    // Folder by folder, never through a link.
    int dir = ::dup(folder_);
    // The walk closes each folder it leaves, so it starts from a duplicate and folder_ stays open.
    if (dir < 0) return std::nullopt;
    int fd = -1;
    for (;;) {
        const auto slash = rest.find('/');
        const std::string segment(rest.substr(0, slash));
        if (!plainSegment(segment)) break;
        if (slash == std::string_view::npos) {
            // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular-file test then
            // refuses.
            fd = ::openat(dir, segment.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            break;
        }
        const int next = ::openat(dir, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
        if (dir < 0) return std::nullopt;
        rest.remove_prefix(slash + 1);
    }
    ::close(dir);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Asked of the open descriptor, not the name, so the file measured is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    Response r;
    r.contentType = std::string(*type);
    // The names do not change with the contents: a browser asks again each
    // time, and gets "not modified" while the file is the same.
    const std::string tag = "\"" + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec) + "\"";
    r.headers.emplace_back("Cache-Control", "no-cache");
    r.headers.emplace_back("ETag", tag);
    if (ifNoneMatch == tag) {
        ::close(fd);
        r.status = 304;
        return r;
    }
    r.body.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < r.body.size()) {
        const ssize_t n = ::read(fd, r.body.data() + got, r.body.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file that shrank since fstat ends early; the unread tail of zeros is cut off.
    r.body.resize(got);
    return r;
}

}  // namespace server
