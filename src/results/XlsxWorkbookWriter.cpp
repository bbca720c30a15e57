#include "platform/FileIO.h"
#include "results/WorkbookFormats.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kr::detail {

namespace fs = std::filesystem;

namespace {

// A private file in the temporary folder for the library to write the package into; the
// finished package then replaces the target in one step.
fs::path MakeTemporaryFile() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kinorax-xlsx-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw TWorkbookError("cannot create a temporary file in " + pattern);
    ::close(fd);
    return pattern;
}

void Check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) throw TWorkbookError(std::string(what) + ": " + lxw_strerror(error));
}

class TXlsxWorkbookWriter : public TWorkbookWriter {
public:
    explicit TXlsxWorkbookWriter(fs::path target) : target_(std::move(target)) {
        temporary_ = MakeTemporaryFile();
        lxw_workbook_options options = {};
        options.use_zip64 = LXW_TRUE;
        book_ = workbook_new_opt(temporary_.c_str(), &options);
        if (!book_) {
            std::remove(temporary_.c_str());
            throw TWorkbookError("cannot create a workbook");
        }
    }

    ~TXlsxWorkbookWriter() override {
        if (book_) lxw_workbook_free(book_);
        std::remove(temporary_.c_str());
    }

    void PutDefFont(const std::string& name, double points) override {
        fontName_ = name;
        fontPoints_ = points;
        // The workbook's default cell format gives the font of empty cells and the
        // "Normal" style.
        lxw_format* normal = STAILQ_FIRST(book_->formats);
        if (normal) {
            format_set_font_name(normal, name.c_str());
            format_set_font_size(normal, points);
        }
    }

    std::string AddSheet(const std::string& wanted) override {
        std::string name = names_.Add(wanted);
        sheet_ = workbook_add_worksheet(book_, name.c_str());
        if (!sheet_) throw TWorkbookError("cannot add the sheet " + name);
        sheets_.push_back(sheet_);
        return name;
    }

    void PutString(int row, int column, const std::string& text, const TCellStyle& style) override {
        Check(
            worksheet_write_string(Sheet(), Row(row), Column(column), text.c_str(), Format(style)),
            "cannot write a text cell");
    }

    void PutDouble(int row, int column, double value, const TCellStyle& style) override {
        Check(worksheet_write_number(Sheet(), Row(row), Column(column), value, Format(style)),
              "cannot write a number cell");
    }

    void PutColWidth(int column, double width) override {
        Check(worksheet_set_column(Sheet(), Column(column), Column(column), width, nullptr),
              "cannot set a column width");
    }

    void PutRowHeight(int row, double points) override {
        Check(worksheet_set_row(Sheet(), Row(row), points, nullptr), "cannot set a row height");
    }

    void PutActiveSheet(int sheet) override {
        if (sheet < 0 || sheet >= static_cast<int>(sheets_.size()))
            throw TWorkbookError("no sheet " + std::to_string(sheet));
        worksheet_activate(sheets_[static_cast<size_t>(sheet)]);
    }

    void CloseBook() override {
        lxw_workbook* book = std::exchange(book_, nullptr);
        Check(workbook_close(book), "cannot write the workbook");
        try {
            WriteFileAtomically(target_, ReadWholeFile(temporary_));
        } catch (const TWorkbookError&) {
            throw;
        } catch (const Error& e) {
            throw TWorkbookError(e.what());
        }
    }

private:
    lxw_worksheet* Sheet() const {
        if (!sheet_) throw TWorkbookError("no sheet to write to");
        return sheet_;
    }

    static lxw_row_t Row(int row) {
        if (row < 0 || row >= LXW_ROW_MAX) throw TWorkbookError("row out of range");
        return static_cast<lxw_row_t>(row);
    }

    static lxw_col_t Column(int column) {
        if (column < 0 || column >= LXW_COL_MAX) throw TWorkbookError("column out of range");
        return static_cast<lxw_col_t>(column);
    }

    // One library format per distinct cell style, made on first use.
    lxw_format* Format(const TCellStyle& style) {
        for (auto& [known, format] : formats_)
            if (known == style) return format;
        lxw_format* format = workbook_add_format(book_);
        if (!format) throw TWorkbookError("cannot add a cell format");
        if (!fontName_.empty()) {
            format_set_font_name(format, fontName_.c_str());
            format_set_font_size(format, fontPoints_);
        }
        if (!style.NumberFormat.empty()) format_set_num_format(format, style.NumberFormat.c_str());
        if (style.BackColor) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, static_cast<lxw_color_t>(*style.BackColor));
        }
        if (style.Horizontal == HorizontalPosition::Center)
            format_set_align(format, LXW_ALIGN_CENTER);
        else if (style.Horizontal == HorizontalPosition::Right)
            format_set_align(format, LXW_ALIGN_RIGHT);
        if (style.Vertical == VerticalPosition::Center)
            format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        formats_.emplace_back(style, format);
        return format;
    }

    fs::path target_;
    fs::path temporary_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
    std::vector<std::pair<TCellStyle, lxw_format*>> formats_;
    TSheetNames names_;
    std::string fontName_;
    double fontPoints_ = 11.0;
};

} // namespace

std::unique_ptr<TWorkbookWriter> CreateXlsxWorkbook(const fs::path& path) {
    return std::make_unique<TXlsxWorkbookWriter>(path);
}

} // namespace kr::detail
