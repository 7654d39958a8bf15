/*
 * Keeps the table of best games as tab-separated text in the state folder and lays it out for
 * printing. Adding a score is one read, change and replace cycle under an exclusive lock: parse
 * the old table, drop the entry a continued game supersedes, add, sort, cut to the limit and
 * rename a new file into place. Reading takes a shared lock when the lock file can be opened. The
 * lock has a file of its own because each rename gives the table a new inode, and a lock on the
 * old one would not hold back whoever opens the new.
 */
#include "app/scores.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "app/state_dir.h"
#include "app/time_text.h"
#include "cli/message_text.h"
#include "cli/whole_number.h"

namespace app {
namespace {

const char kHeader[] = "# tenlanes scores: waves, ended (UTC), seed, recording\n";

std::string errorText() { return std::strerror(errno); }

// An open file descriptor, closed when done with.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// The lock every reader and writer of the table takes: exclusive to change
// it, shared to read it. Held until the Fd closes.
bool lockTable(const Fd& lock, int how) {
    // A signal can interrupt the wait, so EINTR tries again; other errors give up.
    while (flock(lock.get(), how) != 0)
        if (errno != EINTR) return false;
    return true;
}

// Times of this fixed width sort as text in time order, which sortBestFirst and dropContinuedGame
// need when they compare ended as strings.
constexpr const char* kTimestampShape = "dddd-dd-ddTdd:dd:ddZ";

// Refuses control characters and the empty string but lets bytes above 0x7f pass, so a UTF-8 path
// is accepted. Reading them as unsigned char keeps those bytes from turning negative and falling
// under 0x20.
bool isPrintable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return !s.empty();
}

// The scores of `text`, or the number of the first line that is not one.
struct Parsed {
    std::vector<Score> scores;
    long badLine = 0;
};

// All or nothing: one bad line empties the scores, so a caller never gets part of a table. Lines
// count from 1, blank and # lines included, which leaves 0 free to mean that none was bad.
Parsed parseScores(const std::string& text) {
    Parsed p;
    long number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++number;
        std::size_t end = text.find('\n', start);
        // A last line without a newline still counts; start then lands past the end of the text
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        // With any count but four both numbers stay empty, and the test below stops at !waves
        // before it can index a field that is not there.
        auto waves = fields.size() == 4 ? cli::parseWholeNumber(fields[0], INT_MAX) : std::nullopt;
        auto seed = fields.size() == 4 ? cli::parseWholeNumber(fields[2], 4294967295u) : std::nullopt;
        if (!waves || *waves == 0 || !seed || !fitsShape(fields[1], kTimestampShape) || !isPrintable(fields[3])) {
            p.badLine = number;
            p.scores.clear();
            return p;
        }
        p.scores.push_back({static_cast<int>(*waves), fields[1], static_cast<std::uint32_t>(*seed), fields[3]});
    }
    return p;
}

std::string formatTable(const std::vector<Score>& scores) {
    std::string out = kHeader;
    for (const Score& s : scores)
        out += std::to_string(s.waves) + "\t" + s.ended + "\t" + std::to_string(s.seed) + "\t" + s.recording + "\n";
    return out;
}

// The whole file, nothing if it does not exist, or the error.
std::optional<std::string> readFile(const std::string& path, std::string& error) {
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) {
        // A missing file leaves error empty, so callers look at error first and only then at
        // whether there is text.
        if (errno != ENOENT) error = errorText();
        return std::nullopt;
    }
    std::string text;
    char block[4096];
    for (;;) {
        ssize_t got = read(fd.get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errorText();
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(block, static_cast<std::size_t>(got));
    }
    return text;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so the next round goes on from done.
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writes the table beside the old one, syncs it, renames it over the old one
// and syncs the folder: a crash leaves the old table or the new, never half.
std::string replaceTable(const std::string& folder, const std::string& text) {
    // Both names are in one folder because rename cannot replace a file across file systems.
    const std::string path = folder + "/scores", fresh = folder + "/scores.new";
    {
        Fd fd(open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!fd.ok()) return errorText();
        // The sync comes before the rename; otherwise a power cut could leave the table's name on
        // contents that never reached the disk.
        if (!writeAll(fd.get(), text) || fsync(fd.get()) != 0) {
            // The reason is copied before unlink, which may change errno.
            std::string why = errorText();
            unlink(fresh.c_str());
            return why;
        }
    }
    if (rename(fresh.c_str(), path.c_str()) != 0) {
        std::string why = errorText();
        unlink(fresh.c_str());
        return why;
    }
    Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) fsync(dir.get());
    return {};
}

// A free name for a table that could not be read: scores.bad, scores.bad.2, ...
std::string asideName(const std::string& folder) {
    std::string name = folder + "/scores.bad";
    for (int n = 2; access(name.c_str(), F_OK) == 0 && n < 1000; ++n)
        name = folder + "/scores.bad." + std::to_string(n);
    return name;
}

void sortBestFirst(std::vector<Score>& scores) {
    // More waves first; of two games with as many, the earlier one.
    std::stable_sort(scores.begin(), scores.end(), [](const Score& a, const Score& b) {
        return a.waves != b.waves ? a.waves > b.waves : a.ended < b.ended;
    });
}

// Whether two paths name one file: the same words, or the same file seen
// from another folder or by another name.
bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa, sb;
    // When either file cannot be found, only equal text counts as a match.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Drops the newest entry of the continued game, if the table still holds it.
void dropContinuedGame(std::vector<Score>& scores, const ContinuedGame& game) {
    auto newest = scores.end();
    // Seed, wave range and recording must all fit. With >= the later row wins when two have the
    // same time, and sameFile comes last because it may have to ask the file system.
    for (auto s = scores.begin(); s != scores.end(); ++s)
        if (s->seed == game.seed && s->waves >= game.fewestWaves && s->waves <= game.mostWaves &&
            (newest == scores.end() || s->ended >= newest->ended) && sameFile(s->recording, game.recording))
            newest = s;
    if (newest != scores.end()) scores.erase(newest);
}

}  // namespace

// Gives back rows even when nothing could be saved. If it fails before the old rows are known, the
// table holds the new score alone; if only the final write fails, it holds the merged rows. Both
// set ok to false and add a warning.
ScoreTable addScore(const std::string& folder, const Score& score, const std::optional<ContinuedGame>& continued) {
    ScoreTable table;
    const std::string path = folder + "/scores";
    auto fail = [&](const std::string& why) {
        table.ok = false;
        table.warnings.push_back("tenlanes: cannot keep the score in " + cli::quoteForMessage(path) + ": " + why);
    };

    if (std::string why = makeFolders(folder); !why.empty()) {
        table.scores = {score};
        fail(why);
        return table;
    }
    // Held until the function returns. Without it, two runs ending together could both read the
    // old table, and the second rename would lose the first one's score.
    Fd lock(open((folder + "/scores.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.ok() || !lockTable(lock, LOCK_EX)) {
        table.scores = {score};
        fail(errorText());
        return table;
    }

    std::string error;
    std::optional<std::string> text = readFile(path, error);
    // Stops at a table that exists but cannot be read; going on would replace it with one holding
    // only this score.
    if (!error.empty()) {
        table.scores = {score};
        fail(error);
        return table;
    }
    if (text) {
        Parsed parsed = parseScores(*text);
        // A file that does not parse is renamed, not overwritten, and the rows start from none. If
        // the rename fails, nothing is written.
        if (parsed.badLine != 0) {
            const std::string aside = asideName(folder);
            if (rename(path.c_str(), aside.c_str()) != 0) {
                table.scores = {score};
                fail("it is not a score table (line " + std::to_string(parsed.badLine) +
                     ") and cannot be moved aside: " + errorText());
                return table;
            }
            table.warnings.push_back("tenlanes: " + cli::quoteForMessage(path) + " was not a score table (line " +
                                     std::to_string(parsed.badLine) + "); it is now " +
                                     cli::quoteForMessage(aside) + " and a new table begins");
        } else {
            table.scores = std::move(parsed.scores);
        }
    }

    // Removed before the cut below, so that one game does not fill two of the limited rows.
    if (continued) dropContinuedGame(table.scores, *continued);
    table.scores.push_back(score);
    sortBestFirst(table.scores);
    // The cut follows the sort, so it takes the lowest row, which may be the new score: a full
    // table ending in a game of 5 waves turns away a later game of 5.
    if (table.scores.size() > kScoresKept) table.scores.resize(kScoresKept);
    if (std::string why = replaceTable(folder, formatTable(table.scores)); !why.empty()) fail(why);
    return table;
}

// A missing table gives no rows and no warning. One that does not parse is reported and left where
// it is, while addScore would move it aside.
ScoreTable readScores(const std::string& folder) {
    ScoreTable table;
    const std::string path = folder + "/scores";
    Fd lock(open((folder + "/scores.lock").c_str(), O_RDONLY | O_CLOEXEC));
    if (lock.ok()) lockTable(lock, LOCK_SH);  // no lock file: nobody has written a table yet
    std::string error;
    std::optional<std::string> text = readFile(path, error);
    if (!error.empty()) {
        table.ok = false;
        table.warnings.push_back("tenlanes: cannot read " + cli::quoteForMessage(path) + ": " + error);
        return table;
    }
    if (!text) return table;
    Parsed parsed = parseScores(*text);
    if (parsed.badLine != 0) {
        table.ok = false;
        table.warnings.push_back("tenlanes: " + cli::quoteForMessage(path) + " is not a score table (line " +
                                 std::to_string(parsed.badLine) + ")");
        return table;
    }
    table.scores = std::move(parsed.scores);
    // Parsing does not check the order of the rows, and formatScores numbers them as they come.
    sortBestFirst(table.scores);
    return table;
}

std::string formatScores(const std::vector<Score>& scores, const std::string& recordingsFolder) {
    if (scores.empty()) return "No games scored yet.\n";
    // Each column as wide as its widest entry or its heading; a recording in
    // the recordings folder by its file name, so that a line fits 80 columns.
    int wavesWidth = 5, seedWidth = 4;  // "waves", "seed"
    // The widths start at those of the headings and only grow: a seed of 4294967295 takes its
    // column from 4 to 10.
    for (const Score& s : scores) {
        wavesWidth = std::max(wavesWidth, static_cast<int>(std::to_string(s.waves).size()));
        seedWidth = std::max(seedWidth, static_cast<int>(std::to_string(s.seed).size()));
    }
    const std::string inFolder = recordingsFolder + "/";
    char line[128];
    std::snprintf(line, sizeof line, " #  %*s  %-20s  %*s  recording\n", wavesWidth, "waves", "ended (UTC)", seedWidth,
                  "seed");
    std::string out = line;
    int rank = 0;
    for (const Score& s : scores) {
        std::snprintf(line, sizeof line, "%2d  %*d  %-20s  %*u  ", ++rank, wavesWidth, s.waves, s.ended.c_str(),
                      seedWidth, s.seed);
        // Only the columns of limited width pass through the 128-byte buffer; the recording can be
        // a path of any length and goes straight onto the string.
        out += line;
        // Only a file directly in the folder is shortened: with /r as the folder, /r/a prints as
        // a, while /r/old/a has a further slash and stays whole.
        const bool byName = !recordingsFolder.empty() && s.recording.size() > inFolder.size() &&
                            s.recording.compare(0, inFolder.size(), inFolder) == 0 &&
                            s.recording.find('/', inFolder.size()) == std::string::npos;
        out += byName ? s.recording.substr(inFolder.size()) : s.recording;
        out += '\n';
    }
    return out;
}

// Must keep to kTimestampShape, or the next parse would refuse the rows written with it.
std::string timestampNow() { return utcNow("%Y-%m-%dT%H:%M:%SZ"); }

}  // namespace app
