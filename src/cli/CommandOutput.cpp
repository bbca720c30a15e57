/*
 * Carries a command's result to standard output or to a file, and keeps the first write failure as
 * text instead of raising it. Standard output goes through TCheckedOutputBuffer, which writes with
 * ::write and records the errno of the first failure; StandardOutputFailure reads that reason
 * back. TCommandOutput::Open checks the target path before any work, Write adds text while the
 * command runs, and Finish ends the output. On a complete result Finish commits the file; on an
 * incomplete one it commits a partial file and reports where it went. After a failure Write does
 * nothing, and Finish only prints the reason.
 */
#include "cli/CommandOutput.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace kr::cli {

namespace fs = std::filesystem;

namespace {

// Standard output through a buffer of our own, so the first failed write is caught with
// its reason (a stream flushed by a tied stream or by a full buffer keeps no reason).
// After a failure nothing more is written.
class TCheckedOutputBuffer : public std::streambuf {
public:
    // 0 until the first failed write, then that write's errno; once set it never changes.
    int Error() const { return error_; }

protected:
    // No put area is ever set, so every single character reaches overflow; eof asks for a flush.
    // Returning eof makes the ostream set badbit, which Write detects through !std::cout.
    int overflow(int c) override {
        if (c == traits_type::eof()) return Flush() ? 0 : traits_type::eof();
        buffer_.push_back(static_cast<char>(c));
        if (buffer_.size() >= Capacity && !Flush()) return traits_type::eof();
        return c;
    }
    // Returning fewer than count makes the ostream set badbit. After a failure nothing is taken,
    // so nothing more reaches the descriptor.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (error_) return 0;
        buffer_.append(text, static_cast<size_t>(count));
        if (buffer_.size() >= Capacity && !Flush()) return 0;
        return count;
    }
    // Called by std::cout.flush(); -1 marks the stream bad.
    int sync() override { return Flush() ? 0 : -1; }

private:
    // Text gathers up to 64 KiB before one write, so small writes do not each make a system call.
    static constexpr size_t Capacity = 1 << 16;

    // write may take fewer bytes than asked, so the loop continues from `done` until all is out,
    // and an EINTR is retried. A write that returns 0 gives no errno, so it counts as ENOSPC. The
    // buffer is cleared even after a failure, so the unwritten rest is dropped.
    bool Flush() {
        size_t done = 0;
        while (!error_ && done < buffer_.size()) {
            ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                error_ = n < 0 ? errno : ENOSPC;
            else
                done += static_cast<size_t>(n);
        }
        buffer_.clear();
        return !error_;
    }

    std::string buffer_;
    int error_ = 0;
};

// Never destroyed: std::cout is flushed at exit, after every other static object is gone.
TCheckedOutputBuffer& CheckedOutput() {
    static auto* buffer = new TCheckedOutputBuffer;
    return *buffer;
}

} // namespace

// Turning off stdio synchronisation first lets std::cout use a buffer of its own; text written
// through C stdio still goes its own way, which StandardOutputFailure checks with fflush.
void UseCheckedStandardOutput() {
    std::ios::sync_with_stdio(false);
    std::cout.rdbuf(&CheckedOutput());
}

namespace {

// The endings of the formats a user may mean by an output name, and those each format
// takes. An ending of none of these (no ending, .txt, .dat, ...) is taken by every format.
const std::vector<std::string>& KnownEndings() {
    // .xlsm, .ods and .krw are known here but no format takes them, so OutputNameProblem refuses
    // them for every format.
    static const std::vector<std::string> endings = {
        ".csv", ".tsv", ".xlsx", ".xlsm", ".xls", ".ods", ".krm", ".krw", ".xml", ".sbml", ".m"};
    return endings;
}

// .txt is not a known ending, so a .txt name passes for any format, not only Text. The return
// after the switch covers values outside the enum.
std::vector<std::string> EndingsOf(OutputFormat format) {
    switch (format) {
    case OutputFormat::Csv:
        return {".csv"};
    case OutputFormat::CsvOrWorkbook:
        return {".csv", ".xlsx", ".xls"};
    case OutputFormat::Tsv:
        return {".tsv"};
    case OutputFormat::Text:
        return {".txt"};
    case OutputFormat::Document:
        return {".krm"};
    case OutputFormat::SBML:
        return {".xml", ".sbml"};
    case OutputFormat::Octave:
        return {".m"};
    }
    return {};
}

} // namespace

// Lowercasing lets ".CSV" count as ".csv". An unknown ending, or one the format takes, passes.
// Otherwise the taken endings are joined with commas and a final "or": for SBML, "m.krm" gives
// ".krm is not written; use .xml or .sbml", and for Csv, "r.xlsx" gives ".xlsx is not written; use
// .csv".
std::string OutputNameProblem(const fs::path& path, OutputFormat format) {
    const std::string ending = ToLowerAscii(path.extension().string());
    const std::vector<std::string>& known = KnownEndings();
    const std::vector<std::string> taken = EndingsOf(format);
    if (std::find(known.begin(), known.end(), ending) == known.end() ||
        std::find(taken.begin(), taken.end(), ending) != taken.end())
        return "";
    std::string use;
    for (size_t i = 0; i < taken.size(); ++i)
        use += (i == 0 ? "" : i + 1 == taken.size() ? " or " : ", ") + taken[i];
    return ending + " is not written; use " + use;
}

// The checks stop at the first problem: the path on its own, then the path against each input so
// that an input is not named as the output, then the path's ending against the format.
bool TCommandOutput::Accepts(const fs::path& path, const std::vector<std::string>& inputs,
                             OutputFormat format) {
    std::string problem = OutputTargetProblem(path);
    for (size_t i = 0; problem.empty() && i < inputs.size(); ++i)
        problem = OutputTargetProblem(path, inputs[i]);
    if (problem.empty()) problem = OutputNameProblem(path, format);
    if (problem.empty()) return true;
    std::cerr << "kinorax-cli: Cannot write " << path.string() << ": " << problem << "\n";
    return false;
}

// The path and the work label are stored before the checks. "" or "-" gives an output with no
// file, so ToStandardOutput is true. A TOutputFile that cannot be created is printed and gives
// nullptr, the same result as a refused path.
std::unique_ptr<TCommandOutput> TCommandOutput::Open(const std::string& path,
                                                     const std::vector<std::string>& inputs,
                                                     const std::string& work, OutputFormat format) {
    auto output = std::make_unique<TCommandOutput>();
    output->path_ = path;
    output->work_ = work;
    if (path.empty() || path == "-") return output;
    if (!Accepts(path, inputs, format)) return nullptr;
    try {
        output->file_ = std::make_unique<TOutputFile>(path);
    } catch (const Error& e) {
        std::cerr << "kinorax-cli: " << e.what() << "\n";
        return nullptr;
    }
    return output;
}

// File errors arrive as Error exceptions and are kept as text. Standard output errors show only as
// a bad stream, whose reason StandardOutputFailure then finds. The first failure stops every later
// write.
void TCommandOutput::Write(const std::string& text) {
    if (Failed()) return;
    if (file_) {
        try {
            file_->Write(text);
        } catch (const Error& e) {
            failure_ = e.what();
        }
        return;
    }
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!std::cout) failure_ = StandardOutputFailure();
}

// For standard output nothing is committed: StandardOutputFailure flushes and picks up a failure
// not yet seen. For a file, a completed result commits and may announce itself. An incomplete
// result first checks whether the target already existed, following links, so the message can say
// whether an earlier file was left alone. file_ is reset in every file case, so ToStandardOutput
// is true afterwards.
bool TCommandOutput::Finish(bool completed, bool announce) {
    if (!file_) {
        if (!Failed()) failure_ = StandardOutputFailure();
        if (Failed()) std::cerr << "kinorax-cli: " << failure_ << "\n";
        return !Failed();
    }
    if (!Failed()) {
        try {
            if (completed) {
                file_->Commit();
                if (announce) std::cerr << "Results written to " << path_ << "\n";
            } else {
                std::error_code ec;
                // An error from exists stays in ec and counts as "did not exist".
                bool existed = fs::exists(FollowLinks(path_), ec);
                ReportPartialResult(work_, path_, file_->CommitPartial().string(), existed);
            }
        } catch (const Error& e) {
            failure_ = e.what();
        }
    }
    if (Failed()) std::cerr << "kinorax-cli: " << failure_ << "\n";
    file_.reset();
    return !Failed();
}

// std::cout is flushed through the checked buffer first. The reasons are tried in order: the errno
// the buffer recorded, then a failed fflush of C stdio (its errno, or EIO when errno is 0), then a
// bad std::cout with no recorded reason, which counts as EIO.
std::string StandardOutputFailure() {
    std::cout.flush();
    int error = CheckedOutput().Error();
    if (!error && std::fflush(stdout) != 0) error = errno ? errno : EIO;
    if (!error && !std::cout) error = EIO;
    if (!error) return "";
    return std::string("Cannot write the standard output: ") + std::strerror(error);
}

void ReportPartialResult(const std::string& work, const std::string& path,
                         const std::string& partial, bool existed) {
    // For work "estimation", path "r.csv", partial "r.partial.csv" and existed true this prints
    // "The estimation did not complete: the rows calculated are in r.partial.csv; r.csv was left
    // as it was."
    std::cerr << "The " << work << " did not complete: the rows calculated are in " << partial
              << "; " << path << (existed ? " was left as it was.\n" : " was not written.\n");
}

} // namespace kr::cli
