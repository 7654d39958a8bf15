// The file a run's recording goes to (its lines are the recording writer's,
// key_files/recording_writer.h). Each line goes out with one write(2) as
// soon as it is known, so a crash, SIGKILL or a closed terminal loses
// nothing that came before.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "key_files/recording_writer.h"

namespace player_files {

// The newest 50 recordings are kept in the recordings folder.
inline constexpr std::size_t kRecordingsKept = 50;

class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A new file in `folder` (made if missing, and refused unless it is the
    // player's own: see state_dir.h), named by the time it starts; the
    // oldest others beyond the newest 50 go, but none that a running game
    // still holds. False, with a warning, on failure.
    bool openInFolder(const std::string& folder);
    // `path` itself; a link or anything but a regular file (or a device such
    // as /dev/null) is refused, and so is a file another running game holds.
    // A file that is there already is not touched until keep(): the
    // recording is written to a fresh file beside it meanwhile. path() is
    // then the absolute path.
    bool openFile(const std::string& path);

    // The run has something of its own to keep: a recording written beside
    // the file it was told to write takes that file's place now.
    void keep();
    // The run ends with nothing worth keeping: a file it made goes, and a
    // file that was there before stays as it was. `why` is for the warnings.
    void discard(const std::string& why);
    // No recording after all (or no more of it), and why, for the warnings.
    void skip(const std::string& why);
    // Every line from now on goes to `share` too, file or no file (a game
    // shared as it is played, tenlanes --share), until the end line, or
    // until discard() says the run holds nothing worth keeping.
    void shareTo(std::function<void(const std::string& lines)> share) { share_ = std::move(share); }

    // The lines, as the recording writer has them: the header with the
    // time it is written, each key, the check after every tick, the end.
    void header(const std::string& version, std::uint32_t seed);
    void key(long read, int code);
    void tickDone(std::int64_t tick);
    // `gameBegan`: the game left in play had begun its first wave.
    void end(long read, const key_files::Ending& how, bool gameBegan, bool lostAGame);

    bool recording() const { return fd_ >= 0; }
    // Whether the run's lines go anywhere: to the file, or to a share.
    bool makesLines() const { return fd_ >= 0 || share_ != nullptr; }
    const std::string& path() const { return path_; }
    // The open file, for the crash path's end line; -1 when none.
    int fd() const { return fd_; }
    // True once the recording is in its place (see keep()).
    bool kept() const { return beside_.empty(); }
    // Told of the open file's end (with -1), for the crash path's end line.
    void whenClosed(void (*hook)(int)) { whenClosed_ = hook; }
    // One line each, for standard error once the screen is restored.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    void holdOwnFile();
    void write(const std::string& line);
    void stop(const std::string& why);
    void dropFile();
    void stopWhenFull();
    void close();

    int fd_ = -1;
    std::string path_;
    bool made_ = false;        // the run made the file at path_ (or beside_)
    bool holdsGame_ = false;   // the seed line is written: the file is a recording
    std::string beside_;       // the fresh file written until keep(), if any
    int oldFile_ = -1;         // the file there before, held until keep()
    void (*whenClosed_)(int) = nullptr;
    std::function<void(const std::string&)> share_;
    std::vector<std::string> warnings_;
    key_files::RecordingWriter writer_;
};

// The path made absolute without touching the file system beyond asking
// for the working folder: empty, with the reason in `error`, when that
// folder is gone or cannot be named.
std::string absolutePath(const std::string& path, std::string& error);

// Whether the file at `path` is held by a running game: one writing it as
// its recording, or going on with it. Opens nothing that could block.
bool heldByAGame(const std::string& path);

// Why a recording cannot be written to `path` (its folder is missing or
// cannot be written, the name is taken by a link or something other than a
// file, another running game writes it, or it is one of the game's own files
// in `stateFolder`, which holds the score table, its lock and the
// recordings), as one line; empty when it can. Nothing is made.
std::string recordTargetProblem(const std::string& path, const std::optional<std::string>& stateFolder);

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

}  // namespace player_files
