#pragma once

#include "platform/NumberFormat.h"
#include "results/CalculationData.h"
#include "results/Workbook.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kr {

// One tab of the "Numerical Time Course Data" window: its caption, the header texts ("Time"
// and the variable names) and the data rows as shown (time with 3 decimals, values in
// exponent form with 8 significant digits).
struct TCalculationTable {
    std::string Caption;
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;
};

// Tab captions of the three variants. The estimation variant uses the experiment sheet names.
std::vector<std::string> TimeCourseCaptions();
std::vector<std::string> ScanCaptions(const std::string& targetName,
                                      const std::vector<double>& scanValues);

// Output rows of a run that are shown: those before the first row in which any shown
// column (time and the variables, not the check model) holds MissingValue.
int ShownRowCount(const TCalculationData& data, int run);

TCalculationTable BuildCalculationTable(const TCalculationData& data, int run,
                                        const std::string& caption);
// One table per run; run k gets captions[k] (or "Sheet" + (k + 1) when there is none).
std::vector<TCalculationTable> BuildCalculationTables(const TCalculationData& data,
                                                      const std::vector<std::string>& captions);

// Writes a table as shown: the header row first, one line per row, fields separated by
// commas (a field holding a comma, a quote or a line break is quoted).
void WriteTableCsv(const TCalculationTable& table, std::ostream& out);

// The results grid of the estimation panel ("Name", "Value", ... in row 0, one row per
// unknown) and the average relative error (MissingValue when there is none).
struct TOptimizationResults {
    std::vector<std::vector<std::string>> Grid;
    double Fitness = MissingValue;
};

inline constexpr const char* OptimizationResultsSheetName = "Optimization Results";

// "Save As" of the window: one sheet per table, formatted as the window's workbooks are, and
// for an estimation the "Optimization Results" sheet after them. Raises TWorkbookError.
void SaveCalculationWorkbook(const std::filesystem::path& path,
                             const std::vector<TCalculationTable>& tables,
                             const TOptimizationResults* results = nullptr);

// The calculation data of a time course as a workbook (.xlsx or .xls by the extension).
void WriteCalculationWorkbook(const TCalculationData& data, const std::filesystem::path& path);

// Writes one run of a time course into a workbook sheet while it is calculated, as
// WriteCalculationWorkbook lays it out: the header before the first row, then each row
// as the calculation data completes it (rows with a missing value are left out). A
// failed write is kept, not raised, so the calculation can be stopped.
class TWorkbookRowStream : public TCalculationRowSink {
public:
    TWorkbookRowStream(const TCalculationData& data, int run, TWorkbookWriter& book);
    void RowComplete(int run, int row, const std::vector<double>& values) override;
    // Writes the header when no row was written.
    void Finish();
    bool Failed() const { return !failure_.empty(); }
    const std::string& FailureText() const { return failure_; }
    double LastTime() const { return lastTime_; }

private:
    void Header();

    const TCalculationData& data_;
    int run_;
    TWorkbookWriter& book_;
    int nextRow_ = 0;
    double lastTime_ = 0.0;
    std::string failure_;
};

} // namespace kr
