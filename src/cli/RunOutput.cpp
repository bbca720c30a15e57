/*
 * Checks, writes and finishes a scan's CSV output, going either to standard output or to a file
 * that is only put in place at the end. Open refuses bad targets before any calculation and, for a
 * file, records its temporary path so the signal handler can delete it if the process is stopped.
 * Write keeps the first failure in failure_ and ignores all later text. Finish either commits the
 * file to its path or, for an incomplete run, moves it to NAME.partial.csv. Both Finish and the
 * destructor clear the shared path, and only one output's temporary file is tracked at a time.
 */
#include "cli/RunOutput.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace kr::cli {

namespace fs = std::filesystem;

namespace {

// The temporary output file, removed when the program is stopped by a signal.
char InterruptedFile[4096];

// Removes the temporary file, then restores the default action and raises the signal again, so the
// process still ends as that signal would end it; it uses only the fixed buffer and allocates
// nothing.
extern "C" void RemoveOutputAndStop(int signal) {
    if (InterruptedFile[0]) ::unlink(InterruptedFile);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveOutputOnSignals(const std::string& temporary) {
    // A path that does not fit with its terminator is not registered, so a 4096-character path is
    // skipped and its file stays behind after a signal.
    if (temporary.size() >= sizeof InterruptedFile) return;
    // The extra byte copies the terminating NUL.
    std::memcpy(InterruptedFile, temporary.c_str(), temporary.size() + 1);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, RemoveOutputAndStop);
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Only a's links are followed; with the error code, a missing file gives false instead of
    // throwing.
    return fs::equivalent(FollowLinks(a), b, ec);
}

} // namespace

std::string TRunOutput::PartialPath(const std::string& path) {
    fs::path target = FollowLinks(path);
    std::string name = target.filename().string();
    // The .csv suffix is matched case-insensitively, so "out.CSV" becomes "out.partial.csv" while
    // "out.txt" becomes "out.txt.partial.csv".
    if (EqualsIgnoreCase(target.extension().string(), ".csv")) name = target.stem().string();
    return (target.parent_path() / (name + ".partial.csv")).string();
}

std::unique_ptr<TRunOutput> TRunOutput::Open(const std::string& path, const std::string& input) {
    auto output = std::make_unique<TRunOutput>();
    output->path_ = path;
    // Standard output needs no checks and no file_.
    if (path.empty() || path == "-") return output;
    std::string problem = OutputTargetProblem(path);
    if (problem.empty() && SameFile(path, input)) problem = "it is the input document";
    // The partial file is checked too, since an incomplete run would commit over it.
    if (problem.empty() && SameFile(PartialPath(path), input))
        problem = "its partial result would replace the input document";
    if (!problem.empty()) {
        std::cerr << "kinorax-cli: Cannot write " << path << ": " << problem << "\n";
        return nullptr;
    }
    try {
        output->file_ = std::make_unique<TOutputFile>(path);
        // Registered only once the file exists, so the handler always names a real temporary.
        RemoveOutputOnSignals(output->file_->TemporaryPath());
    } catch (const Error& e) {
        std::cerr << "kinorax-cli: " << e.what() << "\n";
        return nullptr;
    }
    return output;
}

TRunOutput::~TRunOutput() {
    // A later signal must not delete a file belonging to an output that no longer exists.
    InterruptedFile[0] = '\0';
}

void TRunOutput::Write(const std::string& text) {
    if (Failed()) return;
    if (file_) {
        try {
            file_->Write(text);
        } catch (const Error& e) {
            failure_ = e.what();
        }
        return;
    }
    // A short write records errno's text, and later writes are then dropped.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        failure_ = std::string("Cannot write the standard output: ") + std::strerror(errno);
}

bool TRunOutput::Finish(bool completed) {
    if (!file_) {
        // The flush is skipped after an earlier failure so that failure's reason is the one shown.
        if (!Failed() && std::fflush(stdout) != 0)
            failure_ = std::string("Cannot write the standard output: ") + std::strerror(errno);
        if (Failed()) std::cerr << "kinorax-cli: " << failure_ << "\n";
        return !Failed();
    }
    if (!Failed()) {
        try {
            if (completed) {
                file_->Commit();
                std::cerr << "Results written to " << path_ << "\n";
            } else {
                std::error_code ec;
                // Checked before CommitAs so the message can say whether an earlier file was kept
                // or none existed.
                bool existed = fs::exists(FollowLinks(path_), ec);
                std::string partial = PartialPath(path_);
                file_->CommitAs(partial);
                std::cerr << "The run did not complete: the rows calculated are in " << partial
                          << "; " << path_
                          << (existed ? " was left as it was.\n" : " was not written.\n");
            }
        } catch (const Error& e) {
            failure_ = e.what();
        }
    }
    if (Failed()) std::cerr << "kinorax-cli: " << failure_ << "\n";
    InterruptedFile[0] = '\0';
    file_.reset();
    return !Failed();
}

} // namespace kr::cli
