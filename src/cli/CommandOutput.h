#pragma once

#include "platform/FileIO.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kr::cli {

// What a command writes into its output file. A name whose ending says another format
// (a workbook for a CSV table, a .csv for a document) is refused before any work; a name
// with an ending of no known format is taken as it stands.
enum class OutputFormat {
    Csv,           // a CSV table
    CsvOrWorkbook, // a CSV table, or a workbook for .xlsx and .xls
    Tsv,           // a table with tab-separated fields
    Text,          // plain lines
    Document,      // a reaction scheme document (.krm)
    SBML,          // an SBML document (.xml, .sbml)
    Octave,        // a MATLAB/GNU Octave script (.m)
};

// Why `path` does not suit `format` ("" when it does), e.g. ".ods is not written; use .csv,
// .xlsx or .xls".
std::string OutputNameProblem(const std::filesystem::path& path, OutputFormat format);

// Where a command's result goes: standard output ("" or "-"), or a file that only a
// complete result replaces (TOutputFile). Text may be written while the command goes
// on; a write failure is kept (never raised) so the work can be stopped and the reason
// shown.
class TCommandOutput {
public:
    // Checks `path` before any work: a folder, a device, a FIFO, a read-only file or
    // folder, a missing folder, one of `inputs` (the files the result is made from) or a
    // name of another format than `format` is refused. Prints why and returns nothing when
    // it cannot take the output. `work` names what makes the result in messages ("run",
    // "scan").
    static std::unique_ptr<TCommandOutput> Open(const std::string& path,
                                                const std::vector<std::string>& inputs,
                                                const std::string& work, OutputFormat format);
    // Prints "kinorax-cli: Cannot write PATH: reason" and returns false when `path`
    // cannot take an output file of `format` made from `inputs`.
    static bool Accepts(const std::filesystem::path& path, const std::vector<std::string>& inputs,
                        OutputFormat format);

    void Write(const std::string& text);
    bool Failed() const { return !failure_.empty(); }
    const std::string& FailureText() const { return failure_; }

    // Ends the output: a complete result puts the file in place (and says so unless
    // `announce` is false); an incomplete one keeps the previous file and leaves what was
    // written in NAME.partial.EXT beside it. False when the file could not be written
    // (the reason is printed).
    bool Finish(bool completed, bool announce = true);

    bool ToStandardOutput() const { return !file_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_, work_;
    std::unique_ptr<TOutputFile> file_;
    std::string failure_;
};

// Sends std::cout through a buffer that keeps the reason of the first failed write; the
// program calls it once before anything is written.
void UseCheckedStandardOutput();

// "Cannot write the standard output: reason" once standard output has failed (a full
// disk, a closed pipe), or "" when everything written so far has gone out.
std::string StandardOutputFailure();

// Says that the work did not complete, where its partial result went, and that the
// file at `path` was left alone (or not written when `existed` is false).
void ReportPartialResult(const std::string& work, const std::string& path,
                         const std::string& partial, bool existed);

} // namespace kr::cli
