/*
 * Builds the text tables of the results window from calculation data, one per run, using the table
 * number forms of CalculationCsv. It writes them out as CSV or as a workbook. ShownRowCount limits
 * each table to the rows before the first missing value.
 */
#include "results/CalculationTables.h"

#include "results/CalculationCsv.h"

namespace kr {

std::vector<std::string> TimeCourseCaptions() {
    return {"Sheet1"};
}

std::vector<std::string> ScanCaptions(const std::string& targetName,
                                      const std::vector<double>& scanValues) {
    std::vector<std::string> captions;
    // Each caption is the target name, " = " and the scan value in FormatGeneral's form.
    for (double v : scanValues)
        captions.push_back(targetName + " = " + FormatGeneral(v));
    return captions;
}

int ShownRowCount(const TCalculationData& data, int run) {
    // Stops at the first row with MissingValue in the time or any variable column; rows after it
    // are not counted even when filled.
    for (int row = 0; row < data.RowCount; ++row)
        for (int c = 0; c < data.ColumnCount; ++c)
            if (data.GetCalcValue(run, c, row) == MissingValue) return row;
    return data.RowCount;
}

TCalculationTable BuildCalculationTable(const TCalculationData& data, int run,
                                        const std::string& caption) {
    TCalculationTable table;
    table.Caption = caption;
    for (int c = 0; c < data.ColumnCount; ++c)
        table.Header.push_back(c < static_cast<int>(data.ColumnNames.size()) ? data.ColumnNames[c]
                                                                             : "");
    int rows = ShownRowCount(data, run);
    table.Rows.resize(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        std::vector<std::string>& cells = table.Rows[static_cast<size_t>(row)];
        cells.reserve(static_cast<size_t>(data.ColumnCount));
        cells.push_back(TableTimeText(data.GetCalcValue(run, 0, row)));
        for (int c = 1; c < data.ColumnCount; ++c)
            cells.push_back(TableValueText(data.GetCalcValue(run, c, row)));
    }
    return table;
}

std::vector<TCalculationTable> BuildCalculationTables(const TCalculationData& data,
                                                      const std::vector<std::string>& captions) {
    std::vector<TCalculationTable> tables;
    for (int run = 0; run < data.RunCount; ++run) {
        // With the one caption of TimeCourseCaptions, run 0 is "Sheet1" and run 1 falls back to
        // "Sheet2".
        std::string caption = run < static_cast<int>(captions.size())
                                  ? captions[static_cast<size_t>(run)]
                                  : "Sheet" + std::to_string(run + 1);
        tables.push_back(BuildCalculationTable(data, run, caption));
    }
    return tables;
}

namespace {

void WriteCsvField(const std::string& text, std::ostream& out) {
    // Uses the same quoting rule as CsvField, writing straight to the stream.
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out << text;
        return;
    }
    out << '"';
    for (char c : text)
        out << (c == '"' ? "\"\"" : std::string(1, c));
    out << '"';
}

void WriteCsvLine(const std::vector<std::string>& fields, std::ostream& out) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out << ',';
        WriteCsvField(fields[i], out);
    }
    out << '\n';
}

} // namespace

void WriteTableCsv(const TCalculationTable& table, std::ostream& out) {
    WriteCsvLine(table.Header, out);
    for (const auto& row : table.Rows)
        WriteCsvLine(row, out);
}

void WriteCalculationWorkbook(const TCalculationData& data, const std::filesystem::path& path) {
    // Every run gets a sheet; no optimization results sheet is added, as none is passed.
    SaveCalculationWorkbook(path, BuildCalculationTables(data, TimeCourseCaptions()));
}

} // namespace kr
