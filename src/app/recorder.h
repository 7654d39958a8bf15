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

    // A new file in `folder` (made if missing), named by the time it starts;
    // the oldest beyond the newest 50 go. False, with a warning, on failure.
    bool openInFolder(const std::string& folder);
    // `path` itself, made anew.
    bool openFile(const std::string& path);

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
    void write(const std::string& line);
    void stop(const std::string& why);

    int fd_ = -1;
    std::string path_;
    std::vector<std::string> warnings_;
};

// The recordings in `folder` that this program named, oldest first.
std::vector<std::string> recordingsIn(const std::string& folder);

}  // namespace app
