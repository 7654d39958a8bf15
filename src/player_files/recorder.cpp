#include "player_files/recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "cli/message_text.h"
#include "cli/whole_number.h"
#include "key_files/key_script.h"
#include "player_files/state_dir.h"
#include "player_files/time_text.h"

namespace player_files {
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

const char kHeldByAGame[] = "another tenlanes is writing it or going on with it";

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes an old recording unless a running game holds it (a paused game's
// file may be older than all the others): its lock is taken first, and the
// name must still be that file's when it goes.
void removeUnlessHeld(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
        S_ISREG(named.st_mode) && sameFile(held, named))
        unlink(path.c_str());
    ::close(fd);
}

std::string openError() { return errno == ELOOP ? "it is a link" : std::strerror(errno); }

}  // namespace

Recorder::Recorder() : writer_([this](const std::string& lines) { write(lines); }) {}

Recorder::~Recorder() {
    // A fresh file that never took the place it was meant for holds nothing
    // worth keeping; the file it was meant to replace stays as it was.
    if (!beside_.empty()) unlink(beside_.c_str());
    close();
}

void Recorder::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (oldFile_ >= 0) ::close(oldFile_);
    oldFile_ = -1;
    if (whenClosed_ != nullptr) whenClosed_(-1);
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
    made_ = true;
    holdOwnFile();
    // The newest 50 stay, this one among them whatever the others' times.
    std::vector<std::string> names = recordingsIn(folder);
    const std::string own = path_.substr(folder.size() + 1);
    names.erase(std::remove(names.begin(), names.end(), own), names.end());
    for (std::size_t i = 0; i + kRecordingsKept < names.size() + 1; ++i) removeUnlessHeld(folder + "/" + names[i]);
    return true;
}

bool Recorder::openFile(const std::string& path) {
    std::string error;
    const std::string absolute = absolutePath(path, error);
    auto refuse = [&](const std::string& why) {
        warnings_.push_back("tenlanes: cannot record to " + cli::quoteForMessage(absolute.empty() ? path : absolute) +
                            ": " + why);
        close();
        return false;
    };
    if (absolute.empty()) return refuse(error);
    // A link is not followed, and a FIFO never makes the game wait: a
    // recording is a regular file (or a device such as /dev/null). A new
    // file is the run's own from the start.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    fd_ = open(absolute.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | flags, 0600);
    if (fd_ >= 0) {
        made_ = true;
        path_ = absolute;
        holdOwnFile();
        return true;
    }
    if (errno != EEXIST) return refuse(openError());
    // A file that is there is held (and so is refused while another game
    // holds it), and kept as it is until the run has something to put in its
    // place.
    oldFile_ = open(absolute.c_str(), O_RDONLY | flags);
    if (oldFile_ < 0 && errno == EACCES) oldFile_ = open(absolute.c_str(), O_WRONLY | flags);
    if (oldFile_ < 0) return refuse(openError());
    struct stat held, named;
    if (fstat(oldFile_, &held) != 0) return refuse(std::strerror(errno));
    if (S_ISCHR(held.st_mode)) {
        fd_ = open(absolute.c_str(), O_WRONLY | O_APPEND | flags);
        if (fd_ < 0) return refuse(openError());
        ::close(oldFile_);
        oldFile_ = -1;
        path_ = absolute;
        return true;
    }
    if (!S_ISREG(held.st_mode)) return refuse("it is not a regular file");
    if (access(absolute.c_str(), W_OK) != 0) return refuse(std::strerror(errno));
    if (flock(oldFile_, LOCK_EX | LOCK_NB) != 0) return refuse(errno == EWOULDBLOCK ? kHeldByAGame : std::strerror(errno));
    // The lock is on the file the name had when it was opened: the name must
    // still be that file's.
    if (lstat(absolute.c_str(), &named) != 0 || !sameFile(held, named))
        return refuse("it was replaced while being opened; try again");
    std::string fresh = absolute + ".new.XXXXXX";
    fd_ = mkostemp(fresh.data(), O_APPEND | O_CLOEXEC);
    if (fd_ < 0) return refuse("cannot make a file beside it: " + std::string(std::strerror(errno)));
    made_ = true;
    beside_ = fresh;
    path_ = absolute;
    holdOwnFile();
    return true;
}

void Recorder::keep() {
    if (beside_.empty() || !holdsGame_) return;
    if (rename(beside_.c_str(), path_.c_str()) != 0) {
        warnings_.push_back("tenlanes: the recording is " + cli::quoteForMessage(beside_) + ": it cannot take the place of " +
                            cli::quoteForMessage(path_) + ": " + std::strerror(errno));
        path_ = beside_;
    } else {
        const std::string folder = path_.substr(0, path_.rfind('/') + 1);
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            ::close(dir);
        }
    }
    beside_.clear();
    // The file now holds this run's game in place of what was there: it is
    // never removed, whatever follows.
    made_ = false;
    if (oldFile_ >= 0) ::close(oldFile_);
    oldFile_ = -1;
}

void Recorder::discard(const std::string& why) {
    share_ = nullptr;
    dropFile();
    if (!why.empty()) warnings_.push_back("tenlanes: " + why);
}

void Recorder::dropFile() {
    if (made_) unlink((beside_.empty() ? path_ : beside_).c_str());
    beside_.clear();
    made_ = false;
    close();
}

void Recorder::holdOwnFile() {
    // Held until the file closes: a --resume of this recording by another
    // run waits for no one and is refused while this one still writes it.
    flock(fd_, LOCK_EX | LOCK_NB);
}

void Recorder::skip(const std::string& why) {
    warnings_.push_back("tenlanes: " + why);
    close();
}

void Recorder::header(const std::string& version, std::uint32_t seed) {
    writer_.begin(version, std::time(nullptr), seed);
    holdsGame_ = fd_ >= 0;
}

// A read beyond what the format can hold would make a file that nothing
// reads back: the recording stops before it, whole up to there.
void Recorder::stopWhenFull() {
    if (fd_ >= 0)
        stop("the game went on past read " + std::to_string(key_files::kMaxScriptRead) +
             ", the last a recording can hold; it is whole up to there");
}

void Recorder::key(long read, int code) {
    if (makesLines() && !writer_.key(read, code)) stopWhenFull();
}

void Recorder::tickDone(std::int64_t tick) {
    if (makesLines()) writer_.tickDone(tick);
}

void Recorder::end(long read, const key_files::Ending& how, bool gameBegan, bool lostAGame) {
    if (makesLines() && !writer_.end(read, how, gameBegan, lostAGame)) stopWhenFull();
    share_ = nullptr;
    if (fd_ >= 0) {
        fsync(fd_);
        close();
    }
}

void Recorder::write(const std::string& line) {
    if (share_) share_(line);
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
    // A file that never got as far as its seed line is not a recording: one
    // the run made goes (a full disk leaves no empty recording behind).
    if (!holdsGame_ && made_) {
        warnings_.push_back("tenlanes: this game is not recorded: " + cli::quoteForMessage(path_) + ": " + why);
        dropFile();
        path_.clear();
        return;
    }
    warnings_.push_back("tenlanes: the recording " + cli::quoteForMessage(path_) + " stopped early: " + why);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (whenClosed_ != nullptr) whenClosed_(-1);
}

std::string absolutePath(const std::string& path, std::string& error) {
    error.clear();
    if (!path.empty() && path[0] == '/') return std::filesystem::path(path).lexically_normal().string();
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr) {
        error = std::string("the working folder cannot be found (") + std::strerror(errno) +
                "); name the file by its full path";
        return {};
    }
    return (std::filesystem::path(folder) / path).lexically_normal().string();
}

bool heldByAGame(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::string recordTargetProblem(const std::string& path, const std::optional<std::string>& stateFolder) {
    std::string error;
    const std::string absolute = absolutePath(path, error);
    if (absolute.empty()) return "cannot record to " + cli::quoteForMessage(path) + ": " + error;
    const std::string shown = "cannot record to " + cli::quoteForMessage(absolute) + ": ";
    const std::string folder = std::filesystem::path(absolute).parent_path().string();
    struct stat st, file;
    if (stat(folder.c_str(), &st) != 0) return shown + "its folder: " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return shown + "its folder: " + std::strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return shown + "its folder: " + std::strerror(errno);
    const bool there = lstat(absolute.c_str(), &file) == 0;
    if (there && S_ISLNK(file.st_mode)) return shown + "it is a link";
    if (there && !S_ISREG(file.st_mode) && !S_ISCHR(file.st_mode)) return shown + "it is not a regular file";
    // The game's own files (the score table, its lock, the recordings) are
    // written only as the game writes them: a recording over one of them
    // would wipe the table or another game's recording.
    if (stateFolder) {
        const std::string own[] = {*stateFolder, *stateFolder + "/recordings"};
        for (const std::string& f : own) {
            struct stat ownFolder;
            if (stat(f.c_str(), &ownFolder) == 0 && sameFile(ownFolder, st))
                return shown + "it would be among the game's own files in " + cli::quoteForMessage(f) +
                       "; name a file elsewhere";
        }
        for (const char* name : {"/scores", "/scores.lock"}) {
            struct stat ownFile;
            if (there && stat((*stateFolder + name).c_str(), &ownFile) == 0 && sameFile(ownFile, file))
                return shown + "it is the game's own " + cli::quoteForMessage(*stateFolder + name) +
                       "; name a file elsewhere";
        }
    }
    if (there && S_ISREG(file.st_mode) && heldByAGame(absolute))
        return shown + kHeldByAGame + "; name another file, or try again once it has ended";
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

}  // namespace player_files
