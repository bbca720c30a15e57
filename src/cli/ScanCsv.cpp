/*
 * Writes a scan's CSV table and joins the parts of a split scan back into one table. The header is
 * "Run,Status,Scan value" followed by the column names. Each run's rows start with the 1-based run
 * number, its status ("-" when negative) and the scan value. MergeScanCsv requires every part to
 * have the same header, groups the lines by run, and refuses a run that appears twice or is
 * missing. After the first run whose status is not "0", each later run is cut to its first row
 * with status "-".
 */
#include "cli/ScanCsv.h"

#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"

#include <map>
#include <ostream>
#include <sstream>

namespace kr::cli {

void WriteScanCsvHeader(const TCalculationData& data, std::ostream& out) {
    out << "Run,Status,Scan value";
    for (int c = 0; c < data.ColumnCount; ++c)
        out << "," << (c < static_cast<int>(data.ColumnNames.size()) ? data.ColumnNames[c] : "");
    out << "\n";
}

void WriteScanCsvRun(const TCalculationData& data, int slot, int run, int status, double scanValue,
                     std::ostream& out) {
    // For example, run 0 with status 0 and value 0.5 gives the prefix "1,0,0.5".
    const std::string prefix = std::to_string(run + 1) + "," +
                               (status < 0 ? std::string("-") : std::to_string(status)) + "," +
                               ShortestText(scanValue);
    for (int row = 0; row < data.RowCount; ++row) {
        bool missing = false;
        for (int c = 0; c < data.ColumnCount; ++c)
            missing = missing || data.GetCalcValue(slot, c, row) == MissingValue;
        // Rows end at the first row where any column holds MissingValue.
        if (missing) break;
        out << prefix;
        for (int c = 0; c < data.ColumnCount; ++c)
            out << "," << ShortestText(data.GetCalcValue(slot, c, row));
        out << "\n";
        if (status < 0) break; // a run that was not integrated shows its initial row
    }
}

std::string MergeScanCsv(const std::vector<std::string>& parts, std::string& error, int& failed) {
    std::string header;
    std::map<int, TScanCsvRun> runs;
    failed = -1;
    for (size_t p = 0; p < parts.size(); ++p) {
        std::istringstream in(parts[p]);
        std::string line, first;
        if (!std::getline(in, first) || first.rfind("Run,Status,Scan value", 0) != 0) {
            error = "part " + std::to_string(p + 1) + " is not a scan CSV";
            return "";
        }
        if (header.empty()) header = first;
        if (first != header) {
            error = "part " + std::to_string(p + 1) + " has other columns than the first part";
            return "";
        }
        std::map<int, TScanCsvRun> own;
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            // The text before the first comma is the run, the text between the first two commas is
            // the status, and the rest is copied unchanged.
            size_t a = line.find(','), b = line.find(',', a + 1);
            auto run = ParseInteger(line.substr(0, a));
            if (a == std::string::npos || b == std::string::npos || !run || *run < 1) {
                error = "part " + std::to_string(p + 1) + " has a malformed line";
                return "";
            }
            // All lines of a run within one part are gathered under that run, in order.
            TScanCsvRun& entry = own[static_cast<int>(*run)];
            entry.Run = static_cast<int>(*run);
            entry.Status = line.substr(a + 1, b - a - 1);
            entry.Lines.push_back(line.substr(b + 1));
        }
        for (auto& [run, entry] : own) {
            // A run may come from one part only.
            if (!runs.emplace(run, std::move(entry)).second) {
                error = "run " + std::to_string(run) + " appears in more than one part";
                return "";
            }
        }
    }
    int expected = 1;
    // std::map iterates in ascending order, so the runs must be exactly 1..N; for runs {1,2,4} the
    // loop reports "run 3 is missing".
    for (const auto& [run, entry] : runs)
        if (run != expected++) {
            error = "run " + std::to_string(expected - 1) + " is missing";
            return "";
        }
    std::ostringstream out;
    out << header << "\n";
    for (auto& [run, entry] : runs) {
        // failed stays -1 until a status other than "0" is seen; after that it holds that run's
        // number, and every later run keeps only its first row.
        if (failed > 0) {
            entry.Status = "-";
            entry.Lines.resize(1);
        } else if (entry.Status != "0") {
            failed = run;
        }
        for (const std::string& line : entry.Lines)
            out << run << "," << entry.Status << "," << line << "\n";
    }
    return out.str();
}

} // namespace kr::cli
