/*
 * Wraps a streamed workbook for the run command. Open checks the row limit and then builds the
 * temporary folder, the workbook writer and the row stream, in that order; the caller feeds rows
 * through Rows(). Finish flushes the stream and closes the workbook either in place or as a
 * partial result. Failures are printed to standard error and reported as a null pointer or false.
 */
#include "cli/WorkbookOutput.h"

#include "cli/CommandOutput.h"
#include "platform/FileIO.h"
#include "results/Workbook.h"

#include <cstdlib>
#include <iostream>

namespace kr::cli {

namespace fs = std::filesystem;

bool IsWorkbookPath(const std::string& path) {
    // The empty check runs before WorkbookFormatOf is asked.
    return !path.empty() && WorkbookFormatOf(path).has_value();
}

std::unique_ptr<TRunWorkbook> TRunWorkbook::Open(const std::string& path, const std::string& input,
                                                 const TCalculationData& data, long long rowCount) {
    // Precondition: `path` must be one that IsWorkbookPath accepts, because the format is taken
    // from the optional directly.
    const WorkbookFormat format = *WorkbookFormatOf(path);
    const long long limit = MaxWorkbookRows(format);
    // The header row counts against the limit too, so a limit of L allows at most L - 1 data rows.
    if (rowCount + 1 > limit) {
        std::cerr << "kinorax-cli: Cannot write " << path << ": " << rowCount + 1
                  << " rows (the header and " << rowCount << " rows of values) are more than a"
                  << (format == WorkbookFormat::Xlsx ? "n .xlsx" : " .xls") << " sheet holds ("
                  << limit << ")\n";
        return nullptr;
    }
    auto output = std::make_unique<TRunWorkbook>();
    output->path_ = path;
    try {
        // An unset or empty TMPDIR falls back to /tmp.
        const char* base = std::getenv("TMPDIR");
        // folder_ is declared before book_, so it is destroyed after the writer that keeps its
        // files there; rows_, which refers to *book_, is destroyed first.
        output->folder_ = std::make_unique<TPrivateFolder>(
            PrivateTemporaryFolder(base && *base ? base : "/tmp"), "book-");
        TWorkbookOptions options{input, true, output->folder_->path()};
        output->book_ = CreateWorkbook(path, options);
    } catch (const TWorkbookError& e) {
        std::cerr << "kinorax-cli: " << e.Detail() << "\n";
        return nullptr;
    } catch (const Error& e) {
        std::cerr << "kinorax-cli: " << e.what() << "\n";
        return nullptr;
    }
    output->rows_ = std::make_unique<TWorkbookRowStream>(data, 0, *output->book_);
    return output;
}

bool TRunWorkbook::Finish(bool completed, bool announce) {
    // The stream is finished before Failed is asked, so failures of its last writes are seen; on
    // such a failure the workbook is not closed.
    rows_->Finish();
    if (Failed()) {
        std::cerr << "kinorax-cli: File I/O error: " << FailureText() << "\n";
        return false;
    }
    try {
        if (completed) {
            book_->CloseBook();
            if (announce) std::cerr << "Results written to " << path_ << "\n";
        } else {
            std::error_code ec;
            // Whether a file was already at the path is checked before the partial book is closed,
            // and passed to the report. The error code keeps exists from throwing; on an error it
            // gives false.
            bool existed = fs::exists(FollowLinks(path_), ec);
            ReportPartialResult("run", path_, book_->ClosePartialBook().string(), existed);
        }
    } catch (const TWorkbookError& e) {
        std::cerr << "kinorax-cli: File I/O error: " << e.Detail() << "\n";
        return false;
    }
    return true;
}

} // namespace kr::cli
