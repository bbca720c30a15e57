#pragma once

#include "platform/Folders.h"
#include "results/CalculationTables.h"

#include <memory>
#include <string>

namespace kr::cli {

// True when `path` names a workbook (".xlsx" or ".xls", any letter case).
bool IsWorkbookPath(const std::string& path);

// The workbook of `run -o BOOK.xlsx|BOOK.xls`, written row by row while the run goes on
// (an .xlsx keeps its rows in temporary files of a private folder of the run, so memory
// does not grow with the rows). Only a completed run replaces the file; any other leaves
// it alone and writes NAME.partial.EXT.
class TRunWorkbook {
public:
    // Refuses, after printing why, a run of `rowCount` data rows (and the header) that a
    // sheet of the format cannot hold, or a workbook that cannot be made.
    static std::unique_ptr<TRunWorkbook> Open(const std::string& path, const std::string& input,
                                              const TCalculationData& data, long long rowCount);

    TCalculationRowSink& Rows() { return *rows_; }
    bool Failed() const { return rows_->Failed(); }
    const std::string& FailureText() const { return rows_->FailureText(); }
    double LastTime() const { return rows_->LastTime(); }
    // Puts the workbook in place (or beside it as the partial result) and says where (a
    // complete one only when `announce`); false, after printing why, when it could not be
    // written.
    bool Finish(bool completed, bool announce = true);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<TPrivateFolder> folder_;
    std::unique_ptr<TWorkbookWriter> book_;
    std::unique_ptr<TWorkbookRowStream> rows_;
};

} // namespace kr::cli
