#include "player_files/scores.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "cli/message_text.h"
#include "cli/whole_number.h"
#include "player_files/kept_file.h"
#include "player_files/state_dir.h"
#include "player_files/time_text.h"
#include "protocol/hex.h"

namespace player_files {
namespace {

const char kHeader[] = "# tenlanes scores: waves, ended (UTC), seed, recording\n";

// A table holds ten short lines: a file far larger is not one, and must not
// fill the memory (a link to /dev/zero is refused before that).
constexpr std::size_t kMaxTableBytes = std::size_t{1} << 20;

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

constexpr const char* kTimestampShape = "dddd-dd-ddTdd:dd:ddZ";

// A recording's path goes into the table with its backslashes, tabs, line
// ends and other control bytes escaped, so that any path reads back as it was.
std::string escapeField(const std::string& text) {
    std::string out;
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\\') {
            out += "\\\\";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            protocol::appendHexByte(out, byte);
        } else {
            out += ch;
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The path as it was; nothing for raw control bytes or a broken escape.
std::optional<std::string> unescapeField(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) return std::nullopt;
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 'x': {
                const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
                const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
                if (low < 0) return std::nullopt;
                out += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// The scores of `text`, or the number of the first line that is not one.
struct Parsed {
    std::vector<Score> scores;
    long badLine = 0;
};

Parsed parseScores(const std::string& text) {
    Parsed p;
    long number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++number;
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines may end in CR LF, as an editor elsewhere may have saved them.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        auto waves = fields.size() == 4 ? cli::parseWholeNumber(fields[0], INT_MAX) : std::nullopt;
        auto seed = fields.size() == 4 ? cli::parseWholeNumber(fields[2], 4294967295u) : std::nullopt;
        auto recording = fields.size() == 4 ? unescapeField(fields[3]) : std::nullopt;
        if (!waves || *waves == 0 || !seed || !fitsShape(fields[1], kTimestampShape) || !recording) {
            p.badLine = number;
            p.scores.clear();
            return p;
        }
        p.scores.push_back({static_cast<int>(*waves), fields[1], static_cast<std::uint32_t>(*seed), *recording});
    }
    return p;
}

std::string formatTable(const std::vector<Score>& scores) {
    std::string out = kHeader;
    for (const Score& s : scores)
        out += std::to_string(s.waves) + "\t" + s.ended + "\t" + std::to_string(s.seed) + "\t" +
               escapeField(s.recording) + "\n";
    return out;
}

// A free name for a table that could not be read: scores.bad, scores.bad.2, ...
std::string asideName(const std::string& folder) {
    std::string name = folder + "/scores.bad";
    struct stat st;
    for (int n = 2; lstat(name.c_str(), &st) == 0 && n < 1000; ++n)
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
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Drops the newest entry of the continued game, if the table still holds it.
void dropContinuedGame(std::vector<Score>& scores, const ContinuedGame& game) {
    auto newest = scores.end();
    for (auto s = scores.begin(); s != scores.end(); ++s)
        if (s->seed == game.seed && s->waves >= game.fewestWaves && s->waves <= game.mostWaves &&
            (newest == scores.end() || s->ended >= newest->ended) && sameFile(s->recording, game.recording))
            newest = s;
    if (newest != scores.end()) scores.erase(newest);
}

}  // namespace

ScoreTable addScore(const std::string& folder, const Score& score, const std::optional<ContinuedGame>& continued) {
    ScoreTable table;
    const std::string path = folder + "/scores";
    // The table cannot change: the closing line still counts the best of
    // the table as it can be read, with this game among them. (Once the
    // lock is held, the table is what was read under it.)
    bool locked = false;
    auto fail = [&](const std::string& why) {
        if (!locked) table = readScores(folder);
        table.warnings.clear();
        table.ok = false;
        table.scores.push_back(score);
        sortBestFirst(table.scores);
        table.warnings.push_back("tenlanes: cannot keep the score in " + cli::quoteForMessage(path) + ": " + why);
        return table;
    };

    if (std::string why = makeFolders(folder); !why.empty()) return fail(why);
    std::string error;
    Fd lock(openLockFile(folder + "/scores.lock", true, error));
    if (!lock.ok()) return fail("its lock " + cli::quoteForMessage(folder + "/scores.lock") + ": " + error);
    if (!lockFile(lock.get(), LOCK_EX)) return fail(errorText());
    locked = true;

    std::optional<std::string> text = readKeptFile(path, kMaxTableBytes, error);
    if (!error.empty()) return fail(error);
    std::vector<std::string> notes;
    if (text) {
        Parsed parsed = parseScores(*text);
        if (parsed.badLine != 0) {
            const std::string aside = asideName(folder);
            if (rename(path.c_str(), aside.c_str()) != 0)
                return fail("it is not a score table (line " + std::to_string(parsed.badLine) +
                            ") and cannot be moved aside: " + errorText());
            notes.push_back("tenlanes: " + cli::quoteForMessage(path) + " was not a score table (line " +
                            std::to_string(parsed.badLine) + "); it is now " + cli::quoteForMessage(aside) +
                            " and a new table begins");
        } else {
            table.scores = std::move(parsed.scores);
        }
    }

    if (continued) dropContinuedGame(table.scores, *continued);
    table.scores.push_back(score);
    sortBestFirst(table.scores);
    if (table.scores.size() > kScoresKept) table.scores.resize(kScoresKept);
    table.warnings = std::move(notes);
    if (std::string why = replaceKeptFile(folder, "scores", formatTable(table.scores)); !why.empty()) {
        table.ok = false;
        table.warnings.push_back("tenlanes: cannot keep the score in " + cli::quoteForMessage(path) + ": " + why);
    }
    return table;
}

ScoreTable readScores(const std::string& folder) {
    ScoreTable table;
    const std::string path = folder + "/scores";
    auto fail = [&](const std::string& why) {
        table.ok = false;
        table.warnings.push_back("tenlanes: cannot read " + cli::quoteForMessage(path) + ": " + why);
        return table;
    };
    if (std::string why = ownFolderProblem(folder, true); !why.empty()) return fail(why);
    std::string error;
    Fd lock(openLockFile(folder + "/scores.lock", false, error));
    if (!error.empty()) return fail("its lock " + cli::quoteForMessage(folder + "/scores.lock") + ": " + error);
    if (lock.ok()) lockFile(lock.get(), LOCK_SH);  // no lock file: nobody has written a table yet
    std::optional<std::string> text = readKeptFile(path, kMaxTableBytes, error);
    if (!error.empty()) return fail(error);
    if (!text) return table;
    Parsed parsed = parseScores(*text);
    if (parsed.badLine != 0) {
        table.ok = false;
        table.warnings.push_back("tenlanes: " + cli::quoteForMessage(path) + " is not a score table (line " +
                                 std::to_string(parsed.badLine) + ")");
        return table;
    }
    table.scores = std::move(parsed.scores);
    sortBestFirst(table.scores);
    return table;
}

std::string formatScores(const std::vector<Score>& scores, const std::string& recordingsFolder) {
    if (scores.empty()) return "No games scored yet.\n";
    // Each column as wide as its widest entry or its heading; a recording in
    // the recordings folder by its file name, so that a line fits 80 columns.
    int wavesWidth = 5, seedWidth = 4;  // "waves", "seed"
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
        out += line;
        const bool byName = !recordingsFolder.empty() && s.recording.size() > inFolder.size() &&
                            s.recording.compare(0, inFolder.size(), inFolder) == 0 &&
                            s.recording.find('/', inFolder.size()) == std::string::npos;
        // Whatever bytes a path holds reach the terminal as escapes: no
        // control character, C1 included, acts on it.
        out += cli::escapeForMessage(byName ? s.recording.substr(inFolder.size()) : s.recording);
        out += '\n';
    }
    return out;
}

std::string timestampNow() { return utcNow("%Y-%m-%dT%H:%M:%SZ"); }

}  // namespace player_files
