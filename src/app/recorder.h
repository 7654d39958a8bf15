// Writing the recording of a run: the seed, every key a read returned, the
// record's digest every 1,000 ticks, and how the run ended. Each line goes
// out with one write(2) as soon as it is known, so a crash, SIGKILL or a
// closed terminal loses nothing that came before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// The newest 50 recordings are kept in the recordings folder.
inline constexpr std::size_t kRecordingsKept = 50;
// A check line every this many ticks.
inline constexpr std::int64_t kCheckEvery = 1000;

class Recorder {
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A new file in `folder` (made if missing, and refused unless it is the
    // player's own: see state_dir.h), named by the time it starts; the
    // oldest others beyond the newest 50 go. False, with a warning, on failure.
    bool openInFolder(const std::string& folder);
    // `path` itself, made anew; a link or anything but a regular file is
    // refused. path() is then the absolute path.
    bool openFile(const std::string& path);

    // No recording after all (or no more of it), and why, for the warnings.
    void skip(const std::string& why);

    void header(const std::string& version, std::uint32_t seed);
    void key(long read, int code);
    // After every tick: a check line when the tick is a multiple of 1,000.
    void tickDone(std::int64_t tick, std::uint64_t (*digest)());
    void end(long read, const std::string& how);

    bool recording() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // The open file, for the crash path's end line; -1 when none.
    int fd() const { return fd_; }
    // One line each, for standard error once the screen is restored.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    void holdOwnFile();
    void write(const std::string& line);
    void stop(const std::string& why);

    int fd_ = -1;
    std::string path_;
    std::vector<std::string> warnings_;
};

// Why a recording cannot be written to `path` (its folder is missing or
// cannot be written, or the name is taken by a link or something other than
// a file), as one line; empty when it can. Nothing is made.
std::string recordTargetProblem(const std::string& path);

// An exclusive hold on a recording that a run goes on with, for as long as
// the run lasts.
class RecordingHold {
public:
    RecordingHold() = default;
    ~RecordingHold();
    RecordingHold(const RecordingHold&) = delete;
    RecordingHold& operator=(const RecordingHold&) = delete;
    // Empty when held; else why not (another run holds it).
    std::string take(const std::string& path);

private:
    int fd_ = -1;
};

// The regular files in `folder` under names this program makes, oldest
// first by the time they were last written.
std::vector<std::string> recordingsIn(const std::string& folder);

}  // namespace app
