#pragma once

#include "CliRunner.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace kr::test {

// How RunCliWith starts the program: standard output to `stdoutPath` (a file the test
// reads otherwise, "/dev/full", ...) or to a pipe whose reading end is closed at once;
// and a signal sent once `signalWhen` says so (polled while the program runs).
struct CliStart {
    std::string stdoutPath;
    bool closedPipe = false;
    std::function<bool()> signalWhen;
    int signal = SIGTERM;
    int signalCount = 1; // sent 200 ms apart
};

struct CliEnd {
    int exitCode = -1; // -1 when ended by a signal
    int endSignal = 0; // the signal that ended it
    bool signalled = false;
    std::string err;
};

inline CliEnd RunCliWith(const std::vector<std::string>& arguments, const CliHome& home,
                         const CliStart& start) {
    std::string errPath = (home / "stderr-XXXXXX").string();
    int errFd = ::mkstemp(errPath.data());
    int pipeEnds[2] = {-1, -1};
    // A pipe nobody reads from: its reading end is closed before the program starts.
    if (start.closedPipe && ::pipe(pipeEnds) != 0) return {};
    if (start.closedPipe) ::close(pipeEnds[0]);
    const CliCommandLine line(arguments, home);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (start.closedPipe) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    } else {
        std::string out = start.stdoutPath.empty() ? "/dev/null" : start.stdoutPath;
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_APPEND, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    CliEnd end;
    pid_t child = -1;
    bool spawned = posix_spawn(&child, line.program.c_str(), &actions, nullptr, line.argv.data(),
                               line.envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (start.closedPipe) ::close(pipeEnds[1]);
    int status = 0;
    if (spawned) {
        bool sent = !start.signalWhen;
        for (;;) {
            pid_t done = ::waitpid(child, &status, sent ? 0 : WNOHANG);
            if (done == child) break;
            if (done < 0 && errno != EINTR) break;
            if (!sent && start.signalWhen()) {
                for (int k = 0; k < start.signalCount; ++k) {
                    if (k) std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    ::kill(child, start.signal);
                }
                sent = end.signalled = true;
            }
            if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) end.endSignal = WTERMSIG(status);
    }
    ::close(errFd);
    end.err = Slurp(errPath);
    fs::remove(errPath);
    return end;
}

} // namespace kr::test
