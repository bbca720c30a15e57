#include "platform/FileIO.h"
#include "results/WorkbookFormats.h"
#include "results/ZipPackage.h"

#include <pugixml.hpp>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace kr::detail {

namespace fs = std::filesystem;

namespace {

void Check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) throw TWorkbookError(std::string(what) + ": " + lxw_strerror(error));
}

// The name of the root element of an XML text that begins with `head` ("" when none).
std::string RootName(const std::string& head) {
    size_t at = head.find('<');
    while (at != std::string::npos && at + 1 < head.size() &&
           (head[at + 1] == '?' || head[at + 1] == '!'))
        at = head.find('<', at + 1);
    if (at == std::string::npos) return "";
    const size_t end = head.find_first_of(" \t\r\n/>", at + 1);
    return end == std::string::npos ? "" : head.substr(at + 1, end - at - 1);
}

// The library copies every part of the package through temporary files whose write errors
// it does not check: a full disk there leaves parts cut short in a workbook said to be
// written. Every XML part must therefore parse (a small one) or end with the end tag of its
// root element (a large one, read through in pieces).
void CheckPartsWhole(const fs::path& file, const fs::path& target) {
    TZipPackage package(file);
    for (const TZipPackage::TPartEnds& part : package.PartEnds(1 << 16, 512)) {
        const std::string& name = part.Name;
        const bool xml = name.ends_with(".xml") || name.ends_with(".rels");
        if (!xml) continue;
        bool whole = false;
        if (part.Whole) {
            pugi::xml_document document;
            whole = static_cast<bool>(document.load_buffer(part.Head.data(), part.Head.size()));
        } else {
            const std::string root = RootName(part.Head);
            const size_t last = part.Tail.find_last_not_of(" \t\r\n");
            const std::string end = "</" + root + ">";
            whole = !root.empty() && last != std::string::npos && last + 1 >= end.size() &&
                    part.Tail.compare(last + 1 - end.size(), end.size(), end) == 0;
        }
        if (!whole)
            throw TWorkbookError("Cannot write " + target.string() + ": its part " + name +
                                 " was cut short (a temporary file of it could not be written "
                                 "whole: is the disk of the temporary folder full?)");
    }
}

// The library writes the package into the output file's temporary file, which then
// replaces the target in one step.
class TXlsxWorkbookWriter : public TWorkbookWriter {
public:
    TXlsxWorkbookWriter(const fs::path& target, const TWorkbookOptions& options)
        : output_(target, options.Input), temporaryFolder_(options.TemporaryFolder.string()) {
        lxw_workbook_options settings = {};
        settings.use_zip64 = LXW_TRUE;
        if (options.StreamRows) settings.constant_memory = LXW_TRUE;
        if (!temporaryFolder_.empty()) settings.tmpdir = temporaryFolder_.data();
        book_ = workbook_new_opt(output_.TemporaryPath().c_str(), &settings);
        if (!book_) throw TWorkbookError("cannot create a workbook");
    }

    ~TXlsxWorkbookWriter() override {
        if (book_) lxw_workbook_free(book_);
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

    void CloseBook() override { Close(false); }
    fs::path ClosePartialBook() override { return Close(true); }

private:
    fs::path Close(bool partial) {
        if (!book_) throw TWorkbookError("the workbook is closed");
        lxw_workbook* book = std::exchange(book_, nullptr);
        // Streamed rows go to the library's temporary file of each sheet, whose write errors
        // it never checks: a full disk there would leave an empty sheet in a workbook said
        // to be written. The row still held is written out and every such file flushed
        // first, so that a failed write is seen here.
        for (lxw_worksheet* sheet : sheets_) {
            if (!sheet->optimize_tmpfile) continue;
            lxw_worksheet_write_single_row(sheet);
            if (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile)) {
                const int reason = errno ? errno : EIO;
                lxw_workbook_free(book);
                throw TWorkbookError("Cannot write " + output_.Path().string() +
                                     " (the temporary file of its rows): " + std::strerror(reason));
            }
        }
        errno = 0;
        const lxw_error error = workbook_close(book);
        const int system = errno;
        if (error != LXW_NO_ERROR) {
            // The library's own text names only its zip step; a failed write of the file
            // (a full disk) is told by the system's reason, as for every other file.
            const bool writing = error == LXW_ERROR_CREATING_XLSX_FILE ||
                                 error == LXW_ERROR_CREATING_TMPFILE ||
                                 error == LXW_ERROR_ZIP_FILE_OPERATION;
            if (writing && system != 0)
                throw TWorkbookError("Cannot write " + output_.Path().string() + ": " +
                                     std::strerror(system));
            Check(error, "cannot write the workbook");
        }
        CheckPartsWhole(output_.TemporaryPath(), output_.Path());
        try {
            if (partial) return output_.CommitPartial();
            output_.Commit();
            return output_.Path();
        } catch (const Error& e) {
            throw TWorkbookError(e.what());
        }
    }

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

    TOutputFile output_;
    std::string temporaryFolder_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
    std::vector<std::pair<TCellStyle, lxw_format*>> formats_;
    TSheetNames names_;
    std::string fontName_;
    double fontPoints_ = 11.0;
};

} // namespace

std::unique_ptr<TWorkbookWriter> CreateXlsxWorkbook(const fs::path& path,
                                                    const TWorkbookOptions& options) {
    return std::make_unique<TXlsxWorkbookWriter>(path, options);
}

} // namespace kr::detail
