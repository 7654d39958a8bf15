// Running the real tenlanes-sim from a test: its arguments, standard input
// from a string, and what it printed and returned. TENLANES_SIM is its path.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace simtest {

struct SimResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string tempPath(const std::string& name) {
    return testing::TempDir() + "tenlanes_sim_" + std::to_string(getpid()) + "_" + name;
}

// A file in the test's temporary folder, removed again when done with.
struct TempFile {
    TempFile(const std::string& name, const std::string& text) : path(tempPath(name)) {
        std::ofstream(path, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string path;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `timeLimit` seconds, when given, end the run with SIGALRM: a run that
// hangs fails instead of holding up the tests.
inline SimResult runSim(const std::vector<std::string>& args, const std::string& input = "", unsigned timeLimit = 0) {
    const TempFile in("stdin", input), out("stdout", ""), err("stderr", "");
    std::vector<char*> argv;
    std::string program = TENLANES_SIM;
    argv.push_back(program.data());
    std::vector<std::string> words = args;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int inFd = open(in.path.c_str(), O_RDONLY);
        int outFd = open(out.path.c_str(), O_WRONLY | O_TRUNC);
        int errFd = open(err.path.c_str(), O_WRONLY | O_TRUNC);
        if (inFd < 0 || outFd < 0 || errFd < 0) _exit(127);
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (timeLimit > 0) alarm(timeLimit);
        execv(argv[0], argv.data());
        _exit(127);
    }
    SimResult run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = readFile(out.path);
    run.err = readFile(err.path);
    return run;
}

}  // namespace simtest
