#pragma once

#include <string>
#include <sys/types.h>

namespace kr {

// What a stopped program must not leave behind: temporary output files, private work
// folders, the process groups of running child programs (the compiler) and the programs that
// build beside a run (asked to end with SIGTERM, so that they clean up after themselves). Owners
// register them while they exist; CleanUpAfterInterrupt, safe to call from a signal
// handler, kills the groups and removes the files and folders. The registry is
// process-wide because signals are: a handler can reach nothing else.
namespace interrupt_cleanup {

// Each returns a ticket for Forget, or -1 when the table is full or the path too long
// (the owner then cleans up only on an ordinary way out).
int RememberFile(const std::string& path);
// `removeEmptyParent`: the folder that holds it is removed too when it is then empty.
int RememberFolder(const std::string& path, bool removeEmptyParent = false);
int RememberProcessGroup(pid_t group);
int RememberProcess(pid_t process);
void Forget(int ticket);

// Kills every remembered process group (SIGKILL) and asks every remembered process to end
// (SIGTERM), leaving files and folders.
void KillProcessGroups();
// Kills the groups, then removes the files and folders. Async-signal-safe.
void CleanUpAfterInterrupt();

// SIGINT, SIGTERM and SIGHUP clean up, then end the program as the signal would.
void InstallDefaultHandlers();

} // namespace interrupt_cleanup
} // namespace kr
