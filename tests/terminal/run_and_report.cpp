// run_and_report: runs a command for the terminal tests and says how it ended.
//
//   run_and_report [--ignore-hup] [--in FILE] [--out FILE] [--err FILE] DIR COMMAND [ARG...]
//
// Writes DIR/pid (the command's process id) as soon as the command runs, and
// DIR/status ("exit N" or "signal N") when it has ended, each file whole at
// once. --in, --out and --err redirect the command's standard streams;
// --ignore-hup starts it with SIGHUP ignored, as nohup would.
//
// While it waits it ignores the keyboard's signals and hang-ups itself, as a
// shell does for a foreground job, so that it lives to report them.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes the text to DIR/name through a temporary file and a rename, so that
// a reader never sees half of it.
bool writeWhole(const std::string& dir, const char* name, const std::string& text) {
    const std::string path = dir + "/" + name;
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (f == nullptr) return false;
    const bool written = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool redirect(const char* path, int fd, int flags) {
    if (path == nullptr) return true;
    const int opened = open(path, flags, 0644);
    return opened >= 0 && dup2(opened, fd) >= 0 && close(opened) == 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: run_and_report [--ignore-hup] [--in FILE] [--out FILE] [--err FILE] DIR "
                 "COMMAND [ARG...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool ignoreHangUp = false;
    const char* in = nullptr;
    const char* out = nullptr;
    const char* err = nullptr;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--ignore-hup") {
            ignoreHangUp = true;
        } else if (i + 1 < argc && (option == "--in" || option == "--out" || option == "--err")) {
            (option == "--in" ? in : option == "--out" ? out : err) = argv[++i];
        } else {
            return usage();
        }
    }
    if (argc - i < 2) return usage();
    const std::string dir = argv[i];
    char** command = argv + i + 1;

    if (ignoreHangUp) signal(SIGHUP, SIG_IGN);  // inherited through exec
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        if (!redirect(in, STDIN_FILENO, O_RDONLY) ||
            !redirect(out, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC) ||
            !redirect(err, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC))
            _exit(125);
        execvp(command[0], command);
        _exit(127);
    }
    for (int s : {SIGINT, SIGQUIT, SIGHUP}) signal(s, SIG_IGN);
    if (!writeWhole(dir, "pid", std::to_string(child) + "\n")) return 1;

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    const std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                : "exit " + std::to_string(WEXITSTATUS(status));
    return writeWhole(dir, "status", how + "\n") ? 0 : 1;
}
