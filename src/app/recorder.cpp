#include "app/recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/state_dir.h"
#include "app/time_text.h"
#include "cli/message_text.h"
#include "key_files/key_script.h"

namespace app {
namespace {

// "2026-12-16T021952Z.keys", or "...Z-2.keys" for the second run that second.
bool isRecordingName(const std::string& name) {
    constexpr char kStartShape[] = "dddd-dd-ddTddddddZ";
    const std::size_t n = sizeof kStartShape - 1;
    if (name.size() < n + 5 || name.compare(name.size() - 5, 5, ".keys") != 0) return false;
    if (!fitsShape(name.substr(0, n), kStartShape)) return false;
    const std::string rest = name.substr(n, name.size() - 5 - n);
    if (rest.empty()) return true;
    if (rest.size() < 2 || rest[0] != '-') return false;
    for (std::size_t i = 1; i < rest.size(); ++i)
        if (rest[i] < '0' || rest[i] > '9') return false;
    return true;
}

// Numbered names sort after the plain one of the same second.
bool olderName(const std::string& a, const std::string& b) {
    const std::string stemA = a.substr(0, 18), stemB = b.substr(0, 18);
    if (stemA != stemB) return stemA < stemB;
    auto number = [](const std::string& n) { return n.size() > 23 ? std::stol(n.substr(19, n.size() - 24)) : 1L; };
    return number(a) < number(b);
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
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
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
    // The newest 50 stay, this one among them.
    std::vector<std::string> names = recordingsIn(folder);
    if (names.size() > kRecordingsKept)
        for (std::size_t i = 0; i + kRecordingsKept < names.size(); ++i) unlink((folder + "/" + names[i]).c_str());
    return true;
}

bool Recorder::openFile(const std::string& path) {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        warnings_.push_back("tenlanes: this game is not recorded: cannot write " + cli::quoteForMessage(path) + ": " +
                            std::strerror(errno));
        return false;
    }
    path_ = path;
    return true;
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

std::vector<std::string> recordingsIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir))
        if (isRecordingName(entry->d_name)) names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end(), olderName);
    return names;
}

}  // namespace app
