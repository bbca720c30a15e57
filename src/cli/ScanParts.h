#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kr::cli {

// What makes two slices parts of one scan: the document, the target, the scan values, the
// run length and the numerical settings, as (name, value) pairs in a fixed order.
using TScanIdentity = std::vector<std::pair<std::string, std::string>>;

// The slice a part holds: part K of N, runs [FirstRun, EndRun) of RunCount (0-based), each
// completed run with RowCount rows.
struct TScanSlice {
    int K = 1, N = 1;
    int FirstRun = 0, EndRun = 0, RunCount = 0;
    int RowCount = 0;
};

// The line a part starts with ("# scan part K/N ...", the identity after it) and the line it
// ends with, which counts the data lines before it, so that a cut-off part is seen.
std::string ScanPartHeader(const TScanSlice& slice, const TScanIdentity& identity);
std::string ScanPartFooter(const TScanSlice& slice, long long dataLines);

// Checks that `texts` (the files `names`) are every part of one scan, each once, whole, with
// every row of its runs, and returns their scan CSVs without the part lines, in the order
// of the parts. Sets `error` (naming the part) and returns nothing when they are not.
std::vector<std::string> TakeScanParts(const std::vector<std::string>& names,
                                       const std::vector<std::string>& texts, std::string& error);

} // namespace kr::cli
