/*
 * Starts external programs with posix_spawn, either waiting for them with their combined output
 * captured (RunProcess) or leaving them running detached (StartBackground), plus helpers that reap
 * detached children and lower scheduling priority. RunProcess and TProcessStop meet through an
 * eventfd: Raise writes to it, and RunProcess polls it beside the output pipe, so a raised stop
 * breaks the read loop and kills the child's process group. Both spawners use SpawnSetup for the
 * lifetime of the posix_spawn objects and reset signal dispositions and the mask in the child.
 * RunProcess registers the child's group with interrupt_cleanup after spawning and forgets it once
 * the child is reaped.
 */
#include "platform/Process.h"

#include "platform/InterruptCleanup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kr {

namespace {

// Bytes of output kept in ProcessResult::output; reading goes on past this so the child never
// stalls on a full pipe, but the excess is dropped.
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
    // Copying would destroy the same posix_spawn objects twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Negative descriptors, such as a failed eventfd or an end never opened, are skipped, so callers
// can pass any stored value.
void CloseQuietly(int fd) {
    if (fd >= 0) ::close(fd);
}

} // namespace

// The counter starts at zero. Nonblocking so a write never waits, close-on-exec so spawned
// programs do not inherit it. If creation fails, fd_ is negative, Raise does nothing and Raised
// returns false.
TProcessStop::TProcessStop() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TProcessStop::~TProcessStop() {
    CloseQuietly(fd_);
}

// Adds 1 to the counter, which is only polled here and never read back, so it stays nonzero and
// the descriptor stays readable: that is what keeps a raised stop raised. A write cut off by a
// signal is retried.
void TProcessStop::Raise() {
    std::uint64_t one = 1;
    if (fd_ >= 0) {
        while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

// A zero-timeout poll, checked only when fd_ is valid; it does not consume the counter.
bool TProcessStop::Raised() const {
    pollfd ready{fd_, POLLIN, 0};
    return fd_ >= 0 && ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder,
                         std::optional<std::chrono::milliseconds> timeLimit,
                         const TProcessStop* stop, const std::filesystem::path& temporaries) {
    ProcessResult result;
    // An empty argument list or a relative program path is refused before anything is created; the
    // result then has started false and exitCode -1.
    if (arguments.empty() || !std::filesystem::path(arguments[0]).is_absolute()) return result;
    // A stop already raised skips spawning, reporting stopped without started.
    if (stop && stop->Raised()) {
        result.stopped = true;
        return result;
    }

    int pipeEnds[2];
    // Both ends are close-on-exec; the child gets the write end only through the dup2 actions onto
    // 1 and 2, whose copies do not carry the flag.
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

    // argv borrows the caller's strings, which must outlive the spawn; the const_cast only fits
    // posix_spawn's char* signature, and a null ends the list.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // ownEnvironment owns the strings envp points into and is not resized once envp is built, so
    // the pointers hold through posix_spawn. An empty envp means the inherited environment is
    // passed unchanged.
    std::vector<std::string> ownEnvironment;
    std::vector<char*> envp;
    if (!temporaries.empty()) {
        std::error_code ec;
        // If absolute() fails, the path is used as given. Every existing TMPDIR entry is dropped
        // before one is appended, so the child sees exactly one.
        const std::filesystem::path absolute = std::filesystem::absolute(temporaries, ec);
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, 7) != "TMPDIR=") ownEnvironment.emplace_back(*e);
        ownEnvironment.push_back("TMPDIR=" + (ec ? temporaries : absolute).string());
        for (std::string& entry : ownEnvironment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }

    pid_t pid = -1;
    bool spawned = prepared && posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes,
                                           argv.data(), envp.empty() ? environ : envp.data()) == 0;
    // Our write end must close right after spawning, on failure too: read returns 0 only once
    // every writer, this process included, has closed the pipe.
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
    // Without a limit the deadline is never consulted and poll waits indefinitely (-1).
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
            // The wait is the time left, capped at 60 s so it fits an int: 90 000 ms left gives a
            // 60 000 ms wait, after which the loop recomputes what is left.
            wait = static_cast<int>(std::min<long long>(left.count(), 60000));
        }
        // With no stop the second entry is descriptor -1, which poll ignores, so only the pipe can
        // wake it.
        pollfd ready[2] = {{pipeEnds[0], POLLIN, 0}, {stop ? stop->Descriptor() : -1, POLLIN, 0}};
        int polled = ::poll(ready, 2, wait);
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) break;
        // The stop is checked before the pipe, so it wins even when output is ready at the same
        // time.
        if (ready[1].revents & POLLIN) {
            result.stopped = true;
            break;
        }
        // A poll timeout leads back to the deadline check. POLLHUP alone still reaches read, which
        // returns 0 once the pipe is drained and ends the loop.
        if (polled == 0 || !(ready[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // room is 0 once 64 KiB are kept, and later chunks are read and dropped; with 65 000 bytes
        // kept and 4096 read, only 536 are appended.
        size_t room = OutputLimit - std::min(OutputLimit, result.output.size());
        result.output.append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    CloseQuietly(pipeEnds[0]);
    // A negative pid targets the whole group the child leads (setpgroup 0), so its descendants die
    // too. After end of output or a read error nothing is sent and waitpid waits for a natural
    // exit.
    if (result.timedOut || result.stopped) ::kill(-pid, SIGKILL);

    int status = 0;
    pid_t waited;
    // Retried on EINTR; the cleanup ticket is forgotten only after the child has been reaped.
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    interrupt_cleanup::Forget(cleanupTicket);
    // exitCode stays -1 after a signal death or failed wait, and for any timed-out or stopped run
    // even when the child exited by itself.
    if (waited == pid && WIFEXITED(status) && !result.timedOut && !result.stopped)
        result.exitCode = WEXITSTATUS(status);
    return result;
}

pid_t StartBackground(const std::vector<std::string>& arguments, int keep) {
    if (arguments.empty() || !std::filesystem::path(arguments[0]).is_absolute()) return -1;
    // Descriptor 3 of the program is `keep`; a copy above the ones replaced when it is one of
    // them (a file action that duplicates a descriptor onto itself need not clear
    // close-on-exec).
    int kept = keep;
    // Only a keep of 0 to 3 is copied: such a descriptor would be overwritten by the opens and
    // dup2s onto 0..3 before it reached 3. The copy lands at 4 or above, close-on-exec, and
    // KeptCopy closes it on every return.
    if (keep >= 0 && keep <= 3 && (kept = ::fcntl(keep, F_DUPFD_CLOEXEC, 4)) < 0) return -1;
    struct KeptCopy {
        int fd;
        bool own;
        ~KeptCopy() {
            if (own) CloseQuietly(fd);
        }
    } copy{kept, kept != keep};

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    sigset_t everything, nothing;
    sigfillset(&everything);
    sigemptyset(&nothing);
    SpawnSetup setup;
    // Standard error duplicates the /dev/null standard output. closefrom starts at 4 when a
    // descriptor is kept, so descriptor 3 survives. POSIX_SPAWN_SETSID makes the child lead a new
    // session without a controlling terminal.
    bool prepared =
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&setup.actions, 1, 2) == 0 &&
        (kept < 0 || posix_spawn_file_actions_adddup2(&setup.actions, kept, 3) == 0) &&
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, kept < 0 ? 3 : 4) == 0 &&
        posix_spawn_file_actions_addchdir_np(&setup.actions, "/") == 0 &&
        posix_spawnattr_setsigdefault(&setup.attributes, &everything) == 0 &&
        posix_spawnattr_setsigmask(&setup.attributes, &nothing) == 0 &&
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF |
                                                        POSIX_SPAWN_SETSIGMASK) == 0;
    pid_t pid = -1;
    if (!prepared ||
        posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) != 0)
        return -1;
    // Returns once the program is started, without waiting for it to end; the caller must reap it.
    return pid;
}

// Each call ties up one detached thread blocked in waitpid. Zero and negative pids are ignored,
// since waitpid would then wait on a whole group.
void ReapInBackground(pid_t pid) {
    if (pid <= 0) return;
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child is reaped when this program ends.
    }
}

// Sets the calling thread's nice value to 19 first, then asks for SCHED_IDLE, which needs priority
// 0. Both results are ignored, so if the idle class is refused the nice value still holds.
void RunAtIdlePriority() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    sched_param priority{};
    priority.sched_priority = 0;
    ::sched_setscheduler(0, SCHED_IDLE, &priority);
}

} // namespace kr
