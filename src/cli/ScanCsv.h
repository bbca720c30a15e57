#pragma once

#include "results/CalculationData.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace kr::cli {

// The long CSV of a scan: "Run,Status,Scan value,Time,<variables>", one line per output
// row of every run written. Status is 0 completed, 1 calculation error, 2 aborted, "-" not
// integrated (a run after a failed one holds its initial row only). A slice of a scan
// (--part) writes its own runs only; `merge` joins the slices into the CSV of the whole.
struct TScanCsvRun {
    int Run = 0; // 1-based
    std::string Status;
    std::vector<std::string> Lines; // the data lines as written
};

void WriteScanCsvHeader(const TCalculationData& data, std::ostream& out);
// Writes scan run `run` (0-based), whose values are in run `slot` of `data`.
void WriteScanCsvRun(const TCalculationData& data, int slot, int run, int status, double scanValue,
                     std::ostream& out);

// Joins the slices: every run exactly once, then, as in one scan, the first failed run
// stops the scan and every later run keeps its initial row only. Returns the CSV text, or
// sets `error` when the slices do not fit together. `failed` is the 1-based failed run.
std::string MergeScanCsv(const std::vector<std::string>& parts, std::string& error, int& failed);

} // namespace kr::cli
