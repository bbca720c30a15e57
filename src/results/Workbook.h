#pragma once

#include "platform/Errors.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kr {

// The message every workbook failure is shown with; the calculation-data window shows it
// without the closing tab.
inline constexpr const char* FileIOErrorMessage = "\r\nFile I/O error.\t";
inline constexpr const char* CalculationFileIOErrorMessage = "\r\nFile I/O error.";

// Any failure of a workbook operation. The message is the text the user sees; the detail
// says what went wrong, for the command line and for tests.
class TWorkbookError : public Error {
public:
    explicit TWorkbookError(const std::string& detail,
                            const std::string& message = FileIOErrorMessage)
        : Error(message), detail_(detail) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

enum class WorkbookFormat { Xlsx, Xls };

// The format of a workbook file by its extension (".xlsx" or ".xls", any letter case);
// nothing for any other name.
std::optional<WorkbookFormat> WorkbookFormatOf(const std::filesystem::path& path);

// Colour codes as the callers pass them: the header shading is colour 43 of the classic
// 56-colour palette (0x8000002B names the same entry in the .xlsx calls).
inline constexpr std::uint32_t HeaderBackColor = 0xFFFF99;

enum class HorizontalPosition { General, Center, Right };
enum class VerticalPosition { Bottom, Center };

// The look of one written cell. An empty number format is the general format.
struct TCellStyle {
    std::string NumberFormat;
    std::optional<std::uint32_t> BackColor; // 0xRRGGBB
    HorizontalPosition Horizontal = HorizontalPosition::General;
    VerticalPosition Vertical = VerticalPosition::Bottom;
    bool operator==(const TCellStyle&) const = default;
};

// A workbook being written. Sheets are added in order and the last added one receives the
// cells; `CloseBook` writes the file. A writer destroyed without closing writes nothing.
class TWorkbookWriter {
public:
    virtual ~TWorkbookWriter() = default;
    virtual void PutDefFont(const std::string& name, double points) = 0;
    // Names that the format does not accept (empty, too long, with one of []:*?/\, or used
    // by an earlier sheet) are made acceptable; the name given is returned.
    virtual std::string AddSheet(const std::string& name) = 0;
    virtual void PutString(int row, int column, const std::string& text,
                           const TCellStyle& style) = 0;
    virtual void PutDouble(int row, int column, double value, const TCellStyle& style) = 0;
    // Column width in characters, row height in points.
    virtual void PutColWidth(int column, double width) = 0;
    virtual void PutRowHeight(int row, double points) = 0;
    virtual void PutActiveSheet(int sheet) = 0;
    virtual void CloseBook() = 0;
    // Writes the workbook as NAME.partial.EXT beside the target, which stays as it was;
    // returns that path.
    virtual std::filesystem::path ClosePartialBook() = 0;
};

// How a workbook is written. `Input`, the file the workbook is made from, is never
// replaced. With `StreamRows`, an .xlsx keeps only the row being written in memory (the
// rest goes to temporary files in `TemporaryFolder`): rows must then be written in
// increasing order, each row's height before its cells.
struct TWorkbookOptions {
    std::filesystem::path Input;
    bool StreamRows = false;
    std::filesystem::path TemporaryFolder;
};

// The most rows a sheet of the format holds.
int MaxWorkbookRows(WorkbookFormat format);

// One cell as read: empty, a number or a text.
struct TCell {
    enum class Kind { Empty, Number, Text };
    Kind Type = Kind::Empty;
    double Number = 0.0;
    std::string Text;
};

// A workbook opened for reading. Sheets are numbered in their stored order from 0.
class TWorkbookReader {
public:
    virtual ~TWorkbookReader() = default;
    virtual int GetSheetCount() const = 0;
    virtual std::string GetSheetName(int sheet) const = 0;
    virtual void PutSheetNo(int sheet) = 0;
    // A cell of the selected sheet; cells outside the used range are empty.
    virtual TCell GetCell(int row, int column) const = 0;
    // The cell as text: "" for an empty cell, numbers in shortest form.
    std::string GetString(int row, int column) const;
};

// Creates a workbook writer for the file's format; the target is checked first, as every
// output file is (TOutputFile), and a refused one raises TWorkbookError. The file is
// replaced by CloseBook only once the whole workbook is written.
std::unique_ptr<TWorkbookWriter> CreateWorkbook(const std::filesystem::path& path,
                                                const TWorkbookOptions& options = {});
// Opens a workbook for reading; raises TWorkbookError on any failure.
std::unique_ptr<TWorkbookReader> ReadWorkbook(const std::filesystem::path& path);

// Makes sheet names acceptable to both formats: at most 31 characters, none of []:*?/\,
// no apostrophe at either end, not empty and not used twice (letter case ignored).
class TSheetNames {
public:
    std::string Add(const std::string& wanted);

private:
    std::vector<std::string> used_;
};

} // namespace kr
