#pragma once

#include "CliRunner.h"

#include <sys/resource.h>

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
    // A full disk: every file the program writes is capped at this many bytes (a write past
    // it fails with EFBIG, SIGXFSZ being ignored); standard error then goes through a pipe.
    rlim_t fileSizeLimit = 0;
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
    int errPipe[2] = {-1, -1};
    if (start.fileSizeLimit && ::pipe(errPipe) != 0) return {};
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
    posix_spawn_file_actions_adddup2(&actions, start.fileSizeLimit ? errPipe[1] : errFd, 2);
    CliEnd end;
    pid_t child = -1;
    // The child takes the cap and the ignored SIGXFSZ from this process at its start.
    rlimit savedLimit{};
    void (*savedHandler)(int) = SIG_DFL;
    if (start.fileSizeLimit) {
        ::getrlimit(RLIMIT_FSIZE, &savedLimit);
        rlimit limit = savedLimit;
        limit.rlim_cur = start.fileSizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    bool spawned = posix_spawn(&child, line.program.c_str(), &actions, nullptr, line.argv.data(),
                               line.envp.data()) == 0;
    if (start.fileSizeLimit) {
        ::setrlimit(RLIMIT_FSIZE, &savedLimit);
        std::signal(SIGXFSZ, savedHandler);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (start.closedPipe) ::close(pipeEnds[1]);
    std::string piped;
    std::thread reader;
    if (start.fileSizeLimit) {
        ::close(errPipe[1]);
        reader = std::thread([&piped, fd = errPipe[0]] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;)
                if (n > 0)
                    piped.append(buffer, static_cast<size_t>(n));
                else if (errno != EINTR)
                    break;
            ::close(fd);
        });
    }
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
    if (reader.joinable()) reader.join();
    end.err = start.fileSizeLimit ? piped : Slurp(errPath);
    fs::remove(errPath);
    return end;
}

} // namespace kr::test
