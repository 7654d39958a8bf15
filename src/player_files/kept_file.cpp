/*
 * Reads a file whole, opens a file to be locked, and swaps in new contents, using plain POSIX
 * calls. Both openers check the file type on the open descriptor, not the path, so the answer
 * concerns the very file they opened. Reading and replacing close their descriptors through
 * Closer, while openLockFile hands its own to the caller, who passes it to lockFile and must close
 * it. No read or replace takes a lock itself, so a caller that reads, changes and replaces must
 * hold one across all three.
 */
#include "player_files/kept_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace player_files {
namespace {

std::string errorText() { return std::strerror(errno); }

// Why an open that refused links failed, in the player's words.
std::string openError() { return errno == ELOOP ? "it is a link" : errorText(); }

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // One write may take only part: if 6 of 10 bytes go, the next call starts at offset 6 with
        // 4 left.
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Closes the descriptor on every way out.
struct Closer {
    int fd;
    ~Closer() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::optional<std::string> readKeptFile(const std::string& path, std::size_t maxBytes, std::string& error) {
    error.clear();
    Closer file{open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno != ENOENT) error = openError();
        return std::nullopt;
    }
    struct stat st;
    if (fstat(file.fd, &st) != 0) {
        error = errorText();
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        return std::nullopt;
    }
    const std::string tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        error = tooLarge;
        return std::nullopt;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char block[1 << 14];
    for (;;) {
        ssize_t got = read(file.fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errorText();
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(block, static_cast<std::size_t>(got));
        // With a limit of 256, a file of exactly 256 bytes passes and 257 is refused; the
        // overshoot held in memory is at most one block.
        if (text.size() > maxBytes) {  // it grew while being read
            error = tooLarge;
            return std::nullopt;
        }
    }
    return text;
}

int openLockFile(const std::string& path, bool create, std::string& error) {
    error.clear();
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | flags | (create ? O_CREAT : 0), 0600);
    // A reader may hold a shared lock on a table it cannot write, on a file
    // system mounted read-only too.
    if (fd < 0 && !create && (errno == EACCES || errno == EROFS)) fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | flags);
    if (fd < 0) {
        if (create || errno != ENOENT) error = openError();
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

std::string replaceKeptFile(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    // mkostemp makes the name with O_CREAT | O_EXCL: nothing planted there,
    // a link least of all, is ever opened.
    std::string fresh = path + ".new.XXXXXX";
    // Fills in the X's in place, so `fresh` is the real name that rename and unlink use below.
    const int fd = mkostemp(fresh.data(), O_CLOEXEC);
    if (fd < 0) return errorText();
    Closer file{fd};
    // The sync must come before the rename, or a crash could leave the kept name on a file whose
    // data never reached the disk.
    if (fchmod(fd, 0600) != 0 || !writeAll(fd, text) || fsync(fd) != 0) {
        // Taken before unlink, which may change errno.
        const std::string why = errorText();
        unlink(fresh.c_str());
        return why;
    }
    if (rename(fresh.c_str(), path.c_str()) != 0) {
        const std::string why = errorText();
        unlink(fresh.c_str());
        return why;
    }
    Closer dir{open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    // The new file is already in place by now, so a failed folder sync is not reported.
    if (dir.fd >= 0) fsync(dir.fd);
    return {};
}

bool lockFile(int fd, int how) {
    // With LOCK_NB a lock held elsewhere gives false at once, with errno left for the caller to
    // read.
    while (flock(fd, how) != 0)
        if (errno != EINTR) return false;
    return true;
}

}  // namespace player_files
