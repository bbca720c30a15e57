#include "platform/FileIO.h"
#include "results/BiffWorkbook.h"
#include "results/CompoundDocument.h"
#include "results/WorkbookFormats.h"

#include <cmath>
#include <utility>

namespace kr::detail {

namespace fs = std::filesystem;

namespace {

// Limits of the .xls format.
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
constexpr size_t MaxCellFormats = 4000;

// Collects the cells of the book (at most 65536 rows a sheet, so memory stays bounded);
// CloseBook encodes and writes it.
class TXlsWorkbookWriter : public TWorkbookWriter {
public:
    TXlsWorkbookWriter(const fs::path& target, const TWorkbookOptions& options)
        : output_(target, options.Input) {}

    void PutDefFont(const std::string& name, double points) override {
        book_.FontName = name;
        book_.FontPoints = points;
    }

    std::string AddSheet(const std::string& wanted) override {
        book_.Sheets.push_back({names_.Add(wanted), {}, {}, {}});
        return book_.Sheets.back().Name;
    }

    void PutString(int row, int column, const std::string& text, const TCellStyle& style) override {
        Put(row, column, text, style);
    }

    void PutDouble(int row, int column, double value, const TCellStyle& style) override {
        if (!std::isfinite(value)) throw TWorkbookError("not a finite number");
        Put(row, column, value, style);
    }

    void PutColWidth(int column, double width) override {
        CheckCell(0, column);
        Sheet().ColumnWidths[column] = width;
    }

    void PutRowHeight(int row, double points) override {
        CheckCell(row, 0);
        Sheet().RowHeights[row] = points;
    }

    void PutActiveSheet(int sheet) override {
        if (sheet < 0 || sheet >= static_cast<int>(book_.Sheets.size()))
            throw TWorkbookError("no sheet " + std::to_string(sheet));
        book_.ActiveSheet = sheet;
    }

    void CloseBook() override { Close(false); }
    fs::path ClosePartialBook() override { return Close(true); }

private:
    fs::path Close(bool partial) {
        if (book_.Sheets.empty()) AddSheet("Sheet1");
        try {
            output_.Write(BuildCompoundDocument({{"Workbook", BuildBiffWorkbook(book_)}}));
            if (partial) return output_.CommitPartial();
            output_.Commit();
            return output_.Path();
        } catch (const TWorkbookError&) {
            throw;
        } catch (const Error& e) {
            throw TWorkbookError(e.what());
        }
    }

    static void CheckCell(int row, int column) {
        if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
            throw TWorkbookError("cell out of the range of an .xls sheet");
    }

    TXlsSheet& Sheet() {
        if (book_.Sheets.empty()) throw TWorkbookError("no sheet to write to");
        return book_.Sheets.back();
    }

    void Put(int row, int column, std::variant<double, std::string> value,
             const TCellStyle& style) {
        CheckCell(row, column);
        Sheet().Cells.push_back({row, column, XfOf(style), order_++, std::move(value)});
    }

    std::uint16_t XfOf(const TCellStyle& style) {
        auto& styles = book_.Styles;
        for (size_t i = 0; i < styles.size(); ++i)
            if (styles[i] == style) return static_cast<std::uint16_t>(FirstCellXf + i);
        if (styles.size() >= MaxCellFormats) throw TWorkbookError("too many cell formats");
        styles.push_back(style);
        return static_cast<std::uint16_t>(FirstCellXf + styles.size() - 1);
    }

    TOutputFile output_;
    TXlsBook book_;
    TSheetNames names_;
    size_t order_ = 0;
};

} // namespace

std::unique_ptr<TWorkbookWriter> CreateXlsWorkbook(const fs::path& path,
                                                   const TWorkbookOptions& options) {
    return std::make_unique<TXlsWorkbookWriter>(path, options);
}

} // namespace kr::detail
