#include "platform/Process.h"

#include "platform/InterruptCleanup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kr {

namespace {

constexpr size_t OutputLimit = 64 * 1024;

// posix_spawn attributes and file actions, released however we leave.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void CloseQuietly(int fd) {
    if (fd >= 0) ::close(fd);
}

} // namespace

TProcessStop::TProcessStop() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TProcessStop::~TProcessStop() {
    CloseQuietly(fd_);
}

void TProcessStop::Raise() {
    std::uint64_t one = 1;
    if (fd_ >= 0) {
        while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

bool TProcessStop::Raised() const {
    pollfd ready{fd_, POLLIN, 0};
    return fd_ >= 0 && ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder,
                         std::optional<std::chrono::milliseconds> timeLimit,
                         const TProcessStop* stop) {
    ProcessResult result;
    if (arguments.empty() || !std::filesystem::path(arguments[0]).is_absolute()) return result;
    if (stop && stop->Raised()) {
        result.stopped = true;
        return result;
    }

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;

    SpawnSetup setup;
    // The child gets no terminal input, our pipe for both outputs, the folder as its
    // current directory and none of our other descriptors.
    bool prepared =
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], 1) == 0 &&
        posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], 2) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3) == 0 &&
        posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str()) == 0;
    // Signal dispositions and mask of the caller (an ignored SIGPIPE, say) are not
    // passed on.
    sigset_t everything, nothing;
    sigfillset(&everything);
    sigemptyset(&nothing);
    // A group of its own lets a time limit stop the compiler's own children too.
    prepared =
        prepared && posix_spawnattr_setsigdefault(&setup.attributes, &everything) == 0 &&
        posix_spawnattr_setsigmask(&setup.attributes, &nothing) == 0 &&
        posix_spawnattr_setpgroup(&setup.attributes, 0) == 0 &&
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                        POSIX_SPAWN_SETPGROUP) == 0;

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    bool spawned = prepared && posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes,
                                           argv.data(), environ) == 0;
    CloseQuietly(pipeEnds[1]);
    if (!spawned) {
        CloseQuietly(pipeEnds[0]);
        return result;
    }
    result.started = true;
    // A stopped program ends the child's group too (interrupt_cleanup); so does every
    // way out of here below.
    const int cleanupTicket = interrupt_cleanup::RememberProcessGroup(pid);

    // Read to the end before waiting, so a talkative child never blocks on a full pipe.
    // The end of the output (all writers gone) or the time limit ends the reading.
    using Clock = std::chrono::steady_clock;
    const auto deadline = timeLimit ? Clock::now() + *timeLimit : Clock::time_point::max();
    char buffer[4096];
    for (;;) {
        int wait = -1;
        if (timeLimit) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                result.timedOut = true;
                break;
            }
            wait = static_cast<int>(std::min<long long>(left.count(), 60000));
        }
        pollfd ready[2] = {{pipeEnds[0], POLLIN, 0}, {stop ? stop->Descriptor() : -1, POLLIN, 0}};
        int polled = ::poll(ready, 2, wait);
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) break;
        if (ready[1].revents & POLLIN) {
            result.stopped = true;
            break;
        }
        if (polled == 0 || !(ready[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size_t room = OutputLimit - std::min(OutputLimit, result.output.size());
        result.output.append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    CloseQuietly(pipeEnds[0]);
    if (result.timedOut || result.stopped) ::kill(-pid, SIGKILL);

    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    interrupt_cleanup::Forget(cleanupTicket);
    if (waited == pid && WIFEXITED(status) && !result.timedOut && !result.stopped)
        result.exitCode = WEXITSTATUS(status);
    return result;
}

namespace {

// The part of StartDetached that runs in the program to be: only calls that are safe
// between fork and exec of a program with threads. Writes errno to `report` when the
// program cannot be started.
[[noreturn]] void BecomeDetached(char* const* argv, int niceness, int report) {
    ::setsid();
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Handlers go with exec; ignored signals would stay ignored (an ignored SIGCHLD would
    // keep the program from waiting for its compiler).
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        ::sigaction(s, &standard, nullptr);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        for (int fd = 0; fd <= 2; ++fd)
            if (null != fd) ::dup2(null, fd);
        if (null > 2) ::close(null);
    }
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd < 4096; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (::chdir("/") != 0) {
        // Stays where it is; the program uses absolute paths.
    }
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && current < niceness) ::setpriority(PRIO_PROCESS, 0, niceness);
    ::execv(argv[0], argv);
    const int error = errno;
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

} // namespace

bool StartDetached(const std::vector<std::string>& arguments, int niceness) {
    if (arguments.empty() || !std::filesystem::path(arguments[0]).is_absolute()) return false;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The program's start is reported through a pipe that exec closes: nothing read means
    // started. Both ends above the standard descriptors, which the program replaces.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    int readEnd = ::fcntl(pipeEnds[0], F_DUPFD_CLOEXEC, 3);
    int writeEnd = ::fcntl(pipeEnds[1], F_DUPFD_CLOEXEC, 3);
    CloseQuietly(pipeEnds[0]);
    CloseQuietly(pipeEnds[1]);
    if (readEnd < 0 || writeEnd < 0) {
        CloseQuietly(readEnd);
        CloseQuietly(writeEnd);
        return false;
    }
    const pid_t intermediate = ::fork();
    if (intermediate == 0) {
        // Ends at once, so the program is left to init, which waits for it.
        const pid_t program = ::fork();
        if (program == 0) BecomeDetached(argv.data(), niceness, writeEnd);
        ::_exit(program > 0 ? 0 : 1);
    }
    CloseQuietly(writeEnd);
    bool started = false;
    if (intermediate > 0) {
        int status = 0;
        pid_t waited;
        while ((waited = ::waitpid(intermediate, &status, 0)) < 0 && errno == EINTR) {
        }
        if (waited == intermediate && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            int error = 0;
            ssize_t n;
            while ((n = ::read(readEnd, &error, sizeof error)) < 0 && errno == EINTR) {
            }
            started = n == 0;
        }
    }
    CloseQuietly(readEnd);
    return started;
}

} // namespace kr
