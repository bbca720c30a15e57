// Saving a large results table as a workbook, as the results window and `run -o` do.
#include "results/CalculationTables.h"
#include "results/Workbook.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace kr {
namespace {

// `rows` output rows of time and `columns` - 1 smooth variables.
TCalculationData MakeData(int rows, int columns) {
    // Column c at row r holds c * exp(-r * 1e-5 * c); for example, X1 falls from 1 to about 0.37
    // by row 100000.
    TCalculationData data;
    data.ColumnCount = columns;
    data.ColumnNames.push_back("Time");
    for (int c = 1; c < columns; ++c)
        data.ColumnNames.push_back("X" + std::to_string(c));
    data.SetPlotPoints(rows - 1);
    data.AllocateCalcData();
    for (int row = 0; row < rows; ++row) {
        // Time advances by 0.001 per row.
        data.SetCalcValue(0, 0, row * 0.001, row);
        for (int c = 1; c < columns; ++c)
            data.SetCalcValue(0, c, std::exp(-row * 1e-5 * c) * c, row);
    }
    return data;
}

std::filesystem::path BenchFolder() {
    // mkdtemp fills in the XXXXXX of the pattern in place, which is why the folder comes back from
    // the edited string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kr-bench-XXXXXX").string();
    // Aborts when mkdtemp fails, since the benchmark would have no folder to write to.
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

void SaveTable(benchmark::State& state, const char* extension) {
    // range(0) is the number of output rows, and range(1) the number of columns including time.
    const int rows = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
    TCalculationData data = MakeData(rows, columns);
    std::filesystem::path folder = BenchFolder();
    for (auto _ : state)
        WriteCalculationWorkbook(data, folder / (std::string("table") + extension));
    // Size of the last file written, in millions of bytes.
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(
                               folder / (std::string("table") + extension))) /
                           1e6;
    // Counts data cells only; the header row is left out.
    state.counters["cells"] = static_cast<double>(rows) * columns;
    std::filesystem::remove_all(folder);
}

void BM_SaveTableXlsx(benchmark::State& state) {
    SaveTable(state, ".xlsx");
}
void BM_SaveTableXls(benchmark::State& state) {
    SaveTable(state, ".xls");
}

// .xls sheets end at row 65536: the header and 65535 output rows.
BENCHMARK(BM_SaveTableXlsx)->Args({100000, 11})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaveTableXls)->Args({65535, 11})->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReadTableXlsx(benchmark::State& state) {
    TCalculationData data =
        MakeData(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::filesystem::path folder = BenchFolder();
    // Written once before the timed loop, so the loop measures reading alone.
    WriteCalculationWorkbook(data, folder / "table.xlsx");
    for (auto _ : state) {
        auto book = ReadWorkbook(folder / "table.xlsx");
        book->PutSheetNo(0);
        // DoNotOptimize keeps the read of one cell from being dropped.
        benchmark::DoNotOptimize(book->GetCell(1, 1));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadTableXlsx)->Args({100000, 11})->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace kr
