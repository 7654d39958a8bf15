#include "app/recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "app/state_dir.h"
#include "app/time_text.h"
#include "cli/message_text.h"
#include "cli/whole_number.h"
#include "key_files/key_script.h"

namespace app {
namespace {

constexpr char kStartShape[] = "dddd-dd-ddTddddddZ";
constexpr std::size_t kStemLength = sizeof kStartShape - 1;
// The second and later runs of one second are numbered 2, 3, ... below this.
constexpr unsigned kMaxRunsASecond = 100;

// The run's number in a recording's name: 1 for "2026-12-16T021952Z.keys",
// n for "...Z-n.keys"; nothing for a name this program does not make.
std::optional<unsigned> runNumber(const std::string& name) {
    if (name.size() < kStemLength + 5 || name.compare(name.size() - 5, 5, ".keys") != 0) return std::nullopt;
    if (!fitsShape(name.substr(0, kStemLength), kStartShape)) return std::nullopt;
    const std::string rest = name.substr(kStemLength, name.size() - 5 - kStemLength);
    if (rest.empty()) return 1u;
    if (rest[0] != '-') return std::nullopt;
    const auto n = cli::parseWholeNumber(std::string_view(rest).substr(1), kMaxRunsASecond - 1);
    if (!n || *n < 2) return std::nullopt;
    return static_cast<unsigned>(*n);
}

struct Found {
    std::string name;
    timespec modified;
    unsigned run;
};

// Oldest first by when the file was last written (a clock that was wrong
// once cannot make an old file look new by its name), then by name.
bool older(const Found& a, const Found& b) {
    if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec < b.modified.tv_sec;
    if (a.modified.tv_nsec != b.modified.tv_nsec) return a.modified.tv_nsec < b.modified.tv_nsec;
    const std::string stemA = a.name.substr(0, kStemLength), stemB = b.name.substr(0, kStemLength);
    return stemA != stemB ? stemA < stemB : a.run < b.run;
}

}  // namespace

Recorder::~Recorder() {
    if (fd_ >= 0) close(fd_);
}

bool Recorder::openInFolder(const std::string& folder) {
    if (std::string why = makeFolders(folder); !why.empty()) {
        warnings_.push_back("tenlanes: this game is not recorded: " + why);
        return false;
    }
    const std::string stem = folder + "/" + utcNow("%Y-%m-%dT%H%M%SZ");
    for (int n = 1; n < 100; ++n) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
        // a literal added to a temporary string here.
        std::string path = stem;
        if (n > 1) {
            path += '-';
            path += std::to_string(n);
        }
        path += ".keys";
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            path_ = path;
            break;
        }
        if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
        warnings_.push_back("tenlanes: this game is not recorded: cannot make a file in " +
                            cli::quoteForMessage(folder) + ": " + std::strerror(errno));
        return false;
    }
    holdOwnFile();
    // The newest 50 stay, this one among them whatever the others' times.
    std::vector<std::string> names = recordingsIn(folder);
    const std::string own = path_.substr(folder.size() + 1);
    names.erase(std::remove(names.begin(), names.end(), own), names.end());
    for (std::size_t i = 0; i + kRecordingsKept < names.size() + 1; ++i) unlink((folder + "/" + names[i]).c_str());
    return true;
}

bool Recorder::openFile(const std::string& path) {
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    auto refuse = [&](const std::string& why) {
        warnings_.push_back("tenlanes: cannot record to " + cli::quoteForMessage(absolute) + ": " + why);
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return false;
    };
    // A link is not followed, and a FIFO never makes the game wait: a
    // recording is a regular file (or a device such as /dev/null).
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) return refuse(errno == ELOOP ? "it is a link" : std::strerror(errno));
    struct stat st;
    if (fstat(fd_, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)))
        return refuse("it is not a regular file");
    if (S_ISREG(st.st_mode) && ftruncate(fd_, 0) != 0) return refuse(std::strerror(errno));
    path_ = absolute;
    holdOwnFile();
    return true;
}

void Recorder::holdOwnFile() {
    // Held until the file closes: a --resume of this recording by another
    // run waits for no one and is refused while this one still writes it.
    flock(fd_, LOCK_EX | LOCK_NB);
}

void Recorder::skip(const std::string& why) {
    warnings_.push_back("tenlanes: " + why);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void Recorder::header(const std::string& version, std::uint32_t seed) {
    write("# Ten Lanes " + version + " recording, started " + utcNow("%Y-%m-%d %H:%M:%S UTC") + "\n" +
          "# replay it with: tenlanes --replay FILE, or tenlanes-sim --keys FILE --frames\n" +
          key_files::seedLine(seed));
}

void Recorder::key(long read, int code) { write(key_files::keyLine(read, code)); }

void Recorder::tickDone(std::int64_t tick, std::uint64_t (*digest)()) {
    if (fd_ >= 0 && tick % kCheckEvery == 0) write(key_files::checkLine(tick, digest()));
}

void Recorder::end(long read, const std::string& how) {
    write(key_files::endLine(read, how));
    if (fd_ >= 0) {
        fsync(fd_);
        close(fd_);
        fd_ = -1;
    }
}

void Recorder::write(const std::string& line) {
    if (fd_ < 0) return;
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t put = ::write(fd_, line.data() + done, line.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            stop(std::strerror(put < 0 ? errno : EIO));
            return;
        }
        done += static_cast<std::size_t>(put);
    }
}

void Recorder::stop(const std::string& why) {
    warnings_.push_back("tenlanes: the recording " + cli::quoteForMessage(path_) + " stopped early: " + why);
    close(fd_);
    fd_ = -1;
}

std::string recordTargetProblem(const std::string& path) {
    const std::filesystem::path absolute = std::filesystem::absolute(path).lexically_normal();
    const std::string shown = "cannot record to " + cli::quoteForMessage(absolute.string()) + ": ";
    const std::string folder = absolute.parent_path().string();
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return shown + "its folder: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return shown + "its folder: " + std::strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return shown + "its folder: " + std::strerror(errno);
    if (lstat(absolute.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return shown + "it is a link";
        if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) return shown + "it is not a regular file";
    }
    return {};
}

RecordingHold::~RecordingHold() {
    if (fd_ >= 0) close(fd_);
}

std::string RecordingHold::take(const std::string& path) {
    if (path == "-") return {};
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return std::strerror(errno);
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno == EWOULDBLOCK) return "another tenlanes is playing it or going on with it; try again once it has ended";
    return std::strerror(errno);
}

std::vector<std::string> recordingsIn(const std::string& folder) {
    std::vector<Found> found;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return {};
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const auto run = runNumber(name);
        struct stat st;
        // Only regular files of our own names: a link, a FIFO or a folder
        // under such a name is neither read nor removed.
        if (!run || fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        found.push_back({name, st.st_mtim, *run});
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), older);
    std::vector<std::string> names;
    for (Found& f : found) names.push_back(std::move(f.name));
    return names;
}

}  // namespace app
