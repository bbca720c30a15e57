#include "results/CalculationCsv.h"
#include "results/CalculationData.h"
#include "results/HeldRowsLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace kr {
namespace {

TEST(CsvFieldTest, QuotesAsRfc4180Requires) {
    struct Case {
        const char* text;
        const char* field;
    };
    for (const Case& c :
         {Case{"S1", "S1"}, Case{"A,B", "\"A,B\""}, Case{"say \"hi\"", "\"say \"\"hi\"\"\""},
          Case{"two\nlines", "\"two\nlines\""}, Case{"cr\r", "\"cr\r\""}, Case{"", ""}})
        EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

// Rows as an integrator writes them: every row filled with the missing marker first,
// then row 0 and the output rows in increasing order, column by column.
void WriteLikeTheIntegrator(TCalculationData& data, int reached) {
    for (int c = 0; c < data.StateCount(); ++c)
        for (int row = 1; row < data.RowCount; ++row)
            data.SetCalcValue(0, c, MissingValue, row);
    for (int c = 1; c < data.ColumnCount; ++c)
        data.SetCalcValue(0, c, 100.0 * c, 0);
    for (int row = 1; row <= reached; ++row) {
        EXPECT_EQ(data.GetCalcValue(0, 0, 0), 0.0);
        for (int c = 0; c < data.StateCount(); ++c)
            data.SetCalcValue(0, c, row + 0.001 * c, row);
    }
    data.CompleteRun(0);
}

TEST(CalculationStreamTest, StreamedRowsEqualTheRowsKeptInMemory) {
    for (int reached : {10, 4, 0}) {
        SCOPED_TRACE(reached);
        TCalculationData kept, streamed;
        for (TCalculationData* data : {&kept, &streamed}) {
            data->SetPlotPoints(10);
            data->ColumnCount = 3;
            data->ColumnNames = {"Time", "A,1", "B"};
        }
        std::string text;
        TCsvRowStream rows(streamed, 0, [&](const std::string& part) { text += part; });
        streamed.SetRowSink(&rows);
        kept.AllocateCalcData();
        streamed.AllocateCalcData();
        WriteLikeTheIntegrator(kept, reached);
        WriteLikeTheIntegrator(streamed, reached);
        rows.Finish();
        std::ostringstream whole;
        WriteCalculationCsv(kept, 0, whole);
        EXPECT_EQ(text, whole.str());
        EXPECT_EQ(text.rfind("Time,\"A,1\",B\n0,100,200\n", 0), 0u) << text;
        EXPECT_EQ(rows.RowsWritten(), reached + 1);
    }
}

TEST(CalculationStreamTest, RepeatedValuesKeepTheirOwnTexts) {
    // Streamed rows reuse the text of a column's unchanged value; every row must still be
    // the row CsvRow writes, also where a value changes only in its sign or its last bit.
    const double next = std::nextafter(0.1, 1.0);
    const std::vector<std::vector<double>> rows = {
        {0.0, 0.1, 5.0, 0.0},
        {1.0, 0.1, 5.0, -0.0},
        {2.0, next, 5.0, 0.0},
        {3.0, next, 5.0, -0.0},
        {4.0, 0.1, -5.0, 1e-300},
        {5.0, 0.1, -5.0, 1e-300},
        {6.0, 1.7976931348623157e308, -5.0, -2.2250738585072014e-308}};
    TCalculationData data;
    data.SetPlotPoints(static_cast<int>(rows.size()) - 1);
    data.ColumnCount = 4;
    data.ColumnNames = {"Time", "A", "B", "C"};
    std::string text;
    TCsvRowStream stream(data, 0, [&](const std::string& part) { text += part; });
    std::string expected = CsvHeader(data);
    for (size_t r = 0; r < rows.size(); ++r) {
        stream.RowComplete(0, static_cast<int>(r), rows[r]);
        expected += CsvRow(rows[r], 4, CsvNumberForm::FullPrecision);
    }
    EXPECT_EQ(text, expected);
    EXPECT_NE(expected.find("\n1,0.1,5,-0\n2,0.10000000000000002,5,0\n"), std::string::npos)
        << expected;
}

TEST(CalculationStreamTest, WholeRowsAndMarkersActAsTheirValuesOneByOne) {
    // One sequence of writes, made value by value and with SetCalcRow / MarkRowsMissing,
    // held in memory and streamed: the same rows and the same values held. It includes a
    // row whose first values are the missing marker, a row written again after a later one
    // began, and markers written over the row being written.
    struct Recorder : TCalculationRowSink {
        std::vector<std::pair<int, std::vector<double>>> rows;
        void RowComplete(int, int row, const std::vector<double>& values) override {
            rows.emplace_back(row, values);
        }
    };
    const int states = 8; // 3 columns and the 5 of the check model
    auto row = [](double t, double first) {
        std::vector<double> v(states, t);
        v[1] = first;
        return v;
    };
    struct Write {
        int row;
        std::vector<double> values; // empty: the marker from the row on
    };
    std::vector<Write> writes = {{1, {}}, {1, row(0.5, 1.0)}, {2, row(1.0, 2.0)},
                                 {2, {}}, {2, row(1.0, 3.0)}, {1, row(9.0, 9.0)}};
    std::vector<double> marked(states, MissingValue);
    marked[3] = 4.0;
    writes.push_back({3, marked});
    writes.push_back({4, row(2.0, 5.0)});
    writes.push_back({5, std::vector<double>(states, MissingValue)}); // begins no row
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "held");
        Recorder byValue, byRow;
        TCalculationData one, whole;
        for (TCalculationData* data : {&one, &whole}) {
            data->SetPlotPoints(5);
            data->ColumnCount = 3;
            if (streamed) data->SetRowSink(data == &one ? &byValue : &byRow);
            data->AllocateCalcData();
        }
        for (const Write& w : writes) {
            if (w.values.empty()) {
                for (int c = 0; c < states; ++c)
                    for (int r = w.row; r < one.RowCount; ++r)
                        one.SetCalcValue(0, c, MissingValue, r);
                whole.MarkRowsMissing(0, states, w.row);
            } else {
                for (int c = 0; c < states; ++c)
                    one.SetCalcValue(0, c, w.values[static_cast<size_t>(c)], w.row);
                whole.SetCalcRow(0, w.row, w.values.data(), states);
            }
        }
        for (int r = 0; r < one.RowCount; ++r)
            for (int c = 0; c < states; ++c)
                EXPECT_EQ(whole.GetCalcValue(0, c, r), one.GetCalcValue(0, c, r)) << r << "," << c;
        one.CompleteRun(0);
        whole.CompleteRun(0);
        EXPECT_EQ(byRow.rows, byValue.rows);
        if (streamed) {
            EXPECT_EQ(byValue.rows.size(), 5u);
        }
    }
}

// The store keeps two rows per run however many there are.
TEST(CalculationStreamTest, TenMillionRowsNeedRoomForTwo) {
    TCalculationData data;
    data.SetPlotPoints(10000000);
    data.ColumnCount = 2;
    long long rows = 0;
    struct Counter : TCalculationRowSink {
        long long& rows;
        explicit Counter(long long& r) : rows(r) {}
        void RowComplete(int, int, const std::vector<double>&) override { ++rows; }
    } counter(rows);
    data.SetRowSink(&counter);
    data.AllocateCalcData();
    for (int row = 1; row < 1000; ++row)
        for (int c = 0; c < data.StateCount(); ++c)
            data.SetCalcValue(0, c, row, row);
    data.CompleteRun(0);
    EXPECT_EQ(rows, 1000);
    EXPECT_EQ(data.GetCalcValue(0, 0, 500), MissingValue);
}

TEST(HeldRowsRefusalTest, RefusesWhatWouldNotFitAndTellsHowMuch) {
    EXPECT_EQ(HeldRowsRefusal(1, 406, 1001), "");
    EXPECT_EQ(HeldRowsRefusal(1, 406, 300001), ""); // just under 1 GB
    EXPECT_EQ(HeldRowsRefusal(1, 406, 1000001),
              "\r\nThe results of this calculation would need 3.0 GB of memory (406 values x "
              "1000001 output points); at most 1 GB is kept.\t\r\nReduce the number of plot "
              "points, or run the calculation with the command line program, which writes its "
              "rows to a file as they are calculated.\t");
    const std::string scan = HeldRowsRefusal(100, 406, 10001);
    EXPECT_NE(scan.find("x 100 runs"), std::string::npos) << scan;
    EXPECT_NE(scan.find("plot points or scan points"), std::string::npos) << scan;
}

} // namespace
} // namespace kr
