#pragma once

#include "platform/FileIO.h"

#include <memory>
#include <optional>
#include <string>

namespace kr::cli {

// Where a run's CSV goes: standard output ("" or "-"), or a file that only a complete
// result replaces. The text is written while the run goes on; a write failure is kept
// (never raised) so the run can be stopped and the reason shown.
class TRunOutput {
public:
    // Checks `path` before anything is calculated: a folder, a device, a FIFO or the
    // input document itself is refused, and so is a folder where no file can be made.
    // Prints why and returns nothing when it cannot take the output.
    static std::unique_ptr<TRunOutput> Open(const std::string& path, const std::string& input);
    ~TRunOutput();

    void Write(const std::string& text);
    bool Failed() const { return !failure_.empty(); }
    const std::string& FailureText() const { return failure_; }

    // Ends the output: a completed run puts the file in place; any other keeps the
    // previous file and leaves the rows written in NAME.partial.csv beside it. Prints
    // where the rows went; false when the file could not be written.
    bool Finish(bool completed);

    bool ToStandardOutput() const { return !file_; }
    // NAME.partial.csv beside the file that `path` names.
    static std::string PartialPath(const std::string& path);

private:
    std::string path_;
    std::unique_ptr<TOutputFile> file_;
    std::string failure_;
};

} // namespace kr::cli
