#include "results/WorkbookFormats.h"
#include "results/XlsFormulaCells.h"

#include <freexl.h>

namespace kr::detail {

namespace fs = std::filesystem;

namespace {

void Check(int result, const char* what) {
    if (result != FREEXL_OK)
        throw TWorkbookError(std::string(what) + " (code " + std::to_string(result) + ")");
}

class TXlsWorkbookReader : public TWorkbookReader {
public:
    explicit TXlsWorkbookReader(const fs::path& path) {
        try {
            Check(freexl_open(path.c_str(), &handle_), "not a readable .xls workbook");
            unsigned int info = 0;
            Check(freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info),
                  "cannot read the workbook");
            if (info != FREEXL_BIFF_PLAIN)
                throw TWorkbookError("the workbook is password-protected");
            Check(freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &info),
                  "cannot count the sheets");
            sheetCount_ = static_cast<int>(info);
            formulas_ = ReadXlsFormulaCells(path);
        } catch (...) {
            // The library expects a close also after a failed open.
            Release();
            throw;
        }
    }

    ~TXlsWorkbookReader() override { Release(); }

    int GetSheetCount() const override { return sheetCount_; }

    std::string GetSheetName(int sheet) const override {
        CheckSheet(sheet);
        const char* name = nullptr;
        Check(freexl_get_worksheet_name(handle_, static_cast<unsigned short>(sheet), &name),
              "cannot read a sheet name");
        return name ? name : "";
    }

    void PutSheetNo(int sheet) override {
        CheckSheet(sheet);
        rows_ = 0;
        columns_ = 0;
        sheetName_ = GetSheetName(sheet);
        auto found = formulas_.find(sheetName_);
        sheetFormulas_ = found == formulas_.end() ? nullptr : &found->second;
        Check(freexl_select_active_worksheet(handle_, static_cast<unsigned short>(sheet)),
              "cannot select a sheet");
        Check(freexl_worksheet_dimensions(handle_, &rows_, &columns_), "cannot size a sheet");
    }

    TCell GetCell(int row, int column) const override {
        if (row < 0 || column < 0) return {};
        if (sheetFormulas_) {
            auto found =
                sheetFormulas_->find({static_cast<unsigned>(row), static_cast<unsigned>(column)});
            if (found != sheetFormulas_->end()) return FormulaCell(found->second, row, column);
        }
        if (static_cast<unsigned>(row) >= rows_ || column >= columns_) return {};
        FreeXL_CellValue value{};
        Check(freexl_get_cell_value(handle_, static_cast<unsigned>(row),
                                    static_cast<unsigned short>(column), &value),
              "cannot read a cell");
        TCell cell;
        switch (value.type) {
        case FREEXL_CELL_INT:
            cell.Type = TCell::Kind::Number;
            cell.Number = value.value.int_value;
            break;
        case FREEXL_CELL_DOUBLE:
            cell.Type = TCell::Kind::Number;
            cell.Number = value.value.double_value;
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            if (value.value.text_value && *value.value.text_value) {
                cell.Type = TCell::Kind::Text;
                cell.Text = value.value.text_value;
            }
            break;
        default:
            break;
        }
        return cell;
    }

private:
    // A formula cell holds the result stored with it; an error result has no value to read.
    TCell FormulaCell(const TFormulaResult& result, int row, int column) const {
        TCell cell;
        switch (result.Type) {
        case TFormulaResult::Kind::Number:
            cell.Type = TCell::Kind::Number;
            cell.Number = result.Number;
            break;
        case TFormulaResult::Kind::Boolean:
            cell.Type = TCell::Kind::Text;
            cell.Text = result.Number != 0.0 ? "TRUE" : "FALSE";
            break;
        case TFormulaResult::Kind::Text:
            if (!result.Text.empty()) {
                cell.Type = TCell::Kind::Text;
                cell.Text = result.Text;
            }
            break;
        case TFormulaResult::Kind::Error: {
            const std::string place =
                "cell " + CellName(static_cast<unsigned>(row), static_cast<unsigned>(column)) +
                " of the sheet " + sheetName_;
            throw TWorkbookError("a formula error in " + place,
                                 "\r\nThe formula in " + place +
                                     " has an error as its result, not a value.\t");
        }
        }
        return cell;
    }

    void CheckSheet(int sheet) const {
        if (sheet < 0 || sheet >= sheetCount_) throw TWorkbookError("no such sheet");
    }

    void Release() {
        if (handle_) freexl_close(handle_);
        handle_ = nullptr;
    }

    const void* handle_ = nullptr;
    int sheetCount_ = 0;
    unsigned int rows_ = 0;
    unsigned short columns_ = 0;
    TFormulaCells formulas_;
    std::string sheetName_;
    const std::map<std::pair<unsigned, unsigned>, TFormulaResult>* sheetFormulas_ = nullptr;
};

} // namespace

std::unique_ptr<TWorkbookReader> ReadXlsWorkbook(const fs::path& path) {
    return std::make_unique<TXlsWorkbookReader>(path);
}

} // namespace kr::detail
