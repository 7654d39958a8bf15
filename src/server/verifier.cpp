#include "server/verifier.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "protocol/limits.h"

extern char** environ;

namespace server {
namespace {

// The verdict line, and an act line for each key at most: a key line takes
// four bytes or more ("1 1\n"), an act line at most 30.
constexpr std::size_t kMaxVerdictBytes = 4096 + (protocol::kMaxGame.bytes / 4 + 1) * 30;

// A pipe may take only part of the data, so the rest is written in further rounds.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Up to `limit` bytes from `fd` until its end; more than that is an error.
bool readAll(int fd, std::string& out, std::size_t limit) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (out.size() + static_cast<std::size_t>(n) > limit) return false;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Closes on every way out, a throw included. Closing early sets -1, so the destructor does not
// close a number that may since belong to another file.
struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

Verdict refused(std::string reason) {
    Verdict v;
    v.reason = std::move(reason);
    return v;
}

// Where the replay program is from the server's folder; the build says.
#ifndef TENLANES_REPLAY_PROGRAM
#error "TENLANES_REPLAY_PROGRAM: the replay program's path from the server's folder"
#endif

std::string findReplayProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot find its own program: " + error.message());
    const std::string path = (self.parent_path() / TENLANES_REPLAY_PROGRAM).lexically_normal().string();
    if (::access(path.c_str(), X_OK) != 0)
        throw std::runtime_error("cannot run its replay program " + path + ": " + std::strerror(errno));
    return path;
}

}  // namespace

const std::string& replayProgram() {
    static const std::string path = findReplayProgram();
    return path;
}

Verdict verifyInChild(const std::string& recording, double* cpuSeconds) {
    Fd toChild[2], fromChild[2];
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    toChild[0].fd = p[0];
    toChild[1].fd = p[1];
    if (::pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    fromChild[0].fd = p[0];
    fromChild[1].fd = p[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0].fd, 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1].fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // No connection or database handle of the server's may live on in it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char name[] = "tenlanes-verify";
    char* argv[] = {name, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, replayProgram().c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error(std::string("cannot start a replay: ") + std::strerror(spawned));
    toChild[0].close();
    fromChild[1].close();

    // The child reads all of the recording before it writes a byte, and a
    // child that dies early makes the write fail (SIGPIPE is ignored).
    writeAll(toChild[1].fd, recording.data(), recording.size());
    toChild[1].close();
    std::string line;
    const bool read = readAll(fromChild[0].fd, line, kMaxVerdictBytes);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (cpuSeconds)
        *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return refused("the replay took more than " + std::to_string(kReplayCpuSeconds) + " seconds");
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return refused("the recording could not be replayed");
    return parseVerdictLine(line);
}

int verifyChildMain() {
    // A bound on CPU time that the system keeps; and a replay yields to the
    // server's answers.
    const rlimit cpu{kReplayCpuSeconds, kReplayCpuSeconds + 2};
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::setpriority(PRIO_PROCESS, 0, 10);
    std::string recording;
    if (!readAll(0, recording, protocol::kMaxGame.bytes)) {
        const std::string line = verdictLine(refused("the recording is too large"));
        return writeAll(1, line.data(), line.size()) ? 0 : 1;
    }
    Verdict verdict;
    try {
        verdict = verifyRecording(recording);
    } catch (const std::exception& e) {
        verdict = refused(std::string("the recording could not be replayed: ") + e.what());
    }
    const std::string line = verdictLine(verdict);
    return writeAll(1, line.data(), line.size()) ? 0 : 1;
}

}  // namespace server
