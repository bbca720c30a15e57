// Formula results of .xls files: the compound document container is followed to the
// workbook stream, whose FORMULA records (and STRING records for text results) hold the
// value the spreadsheet program computed when it saved the file.
#include "results/XlsFormulaCells.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kr::detail {

namespace {

constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;

std::uint16_t U16(const std::string& data, size_t at) {
    if (at + 2 > data.size()) throw std::out_of_range("record");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      static_cast<unsigned char>(data[at + 1]) << 8);
}

std::uint32_t U32(const std::string& data, size_t at) {
    return U16(data, at) | static_cast<std::uint32_t>(U16(data, at + 2)) << 16;
}

// The compound document's streams, read only as far as the workbook stream needs.
class TCompoundReader {
public:
    explicit TCompoundReader(std::string file) : file_(std::move(file)) {
        if (file_.size() < 512 || file_.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0)
            throw std::runtime_error("not a compound document");
        shift_ = U16(file_, 0x1E);
        miniShift_ = U16(file_, 0x20);
        if (shift_ < 7 || shift_ > 16 || miniShift_ > shift_) throw std::runtime_error("sectors");
        cutoff_ = U32(file_, 0x38);
        // The sector allocation table: the first 109 of its sectors are listed in the
        // header, the others in a chain of list sectors.
        std::vector<std::uint32_t> fatSectors;
        const std::uint32_t fatCount = U32(file_, 0x2C);
        for (std::uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(file_, 0x4C + 4 * i));
        const size_t perSector = SectorSize() / 4;
        for (std::uint32_t list = U32(file_, 0x44), guard = 0;
             list < EndOfChain && fatSectors.size() < fatCount && guard < 1u << 20; ++guard) {
            const std::string sector = Sector(list);
            for (size_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(U32(sector, 4 * i));
            list = U32(sector, SectorSize() - 4);
        }
        for (std::uint32_t s : fatSectors) {
            const std::string sector = Sector(s);
            for (size_t i = 0; i < perSector; ++i)
                fat_.push_back(U32(sector, 4 * i));
        }
        directory_ = Chain(U32(file_, 0x30), fat_, SectorSize(), false);
        const std::string miniFatData = Chain(U32(file_, 0x3C), fat_, SectorSize(), false);
        for (size_t i = 0; i + 4 <= miniFatData.size(); i += 4)
            miniFat_.push_back(U32(miniFatData, i));
        if (directory_.size() >= 128)
            miniStream_ = Chain(U32(directory_, 116), fat_, SectorSize(), false);
    }

    // The named stream of the root storage, or an empty text.
    std::string Stream(const std::u16string& wanted) const {
        for (size_t at = 0; at + 128 <= directory_.size(); at += 128) {
            const size_t length = U16(directory_, at + 64);
            if (directory_[at + 66] != 2 || length < 2 || length > 64) continue;
            std::u16string name;
            for (size_t i = 0; i + 2 < length; i += 2)
                name += static_cast<char16_t>(U16(directory_, at + i));
            if (name != wanted) continue;
            const std::uint32_t size = U32(directory_, at + 120);
            std::string data =
                size < cutoff_
                    ? Chain(U32(directory_, at + 116), miniFat_, size_t{1} << miniShift_, true)
                    : Chain(U32(directory_, at + 116), fat_, SectorSize(), false);
            if (data.size() < size) throw std::runtime_error("short stream");
            data.resize(size);
            return data;
        }
        return "";
    }

private:
    size_t SectorSize() const { return size_t{1} << shift_; }

    std::string Sector(std::uint32_t n) const {
        const size_t at = (static_cast<size_t>(n) + 1) << shift_;
        if (at + SectorSize() > file_.size()) throw std::runtime_error("sector outside the file");
        return file_.substr(at, SectorSize());
    }

    std::string Chain(std::uint32_t start, const std::vector<std::uint32_t>& table, size_t size,
                      bool mini) const {
        std::string data;
        for (std::uint32_t s = start, steps = 0; s < EndOfChain; s = table.at(s)) {
            if (++steps > table.size()) throw std::runtime_error("a loop in a sector chain");
            if (mini) {
                const size_t at = static_cast<size_t>(s) * size;
                if (at + size > miniStream_.size()) throw std::runtime_error("mini sector");
                data += miniStream_.substr(at, size);
            } else {
                data += Sector(s);
            }
        }
        return data;
    }

    std::string file_;
    unsigned shift_ = 9, miniShift_ = 6;
    std::uint32_t cutoff_ = 4096;
    std::vector<std::uint32_t> fat_, miniFat_;
    std::string directory_, miniStream_;
};

// A BIFF string at `at`: 8-bit or 16-bit character count, then (BIFF8) an option byte
// telling one-byte or two-byte characters.
std::string BiffText(const std::string& data, size_t at, bool longCount, bool biff8) {
    const size_t count = longCount ? U16(data, at) : static_cast<unsigned char>(data.at(at));
    at += longCount ? 2 : 1;
    std::u16string text;
    bool wide = false;
    if (biff8) wide = (static_cast<unsigned char>(data.at(at++)) & 0x01) != 0;
    for (size_t i = 0; i < count; ++i) {
        if (wide) {
            text += static_cast<char16_t>(U16(data, at));
            at += 2;
        } else {
            text += static_cast<char16_t>(static_cast<unsigned char>(data.at(at++)));
        }
    }
    std::string utf8;
    for (char16_t c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

struct TRecord {
    std::uint16_t Type;
    std::string Data;
};

TRecord RecordAt(const std::string& stream, size_t& at) {
    TRecord record{U16(stream, at), ""};
    const size_t length = U16(stream, at + 2);
    if (at + 4 + length > stream.size()) throw std::out_of_range("record");
    record.Data = stream.substr(at + 4, length);
    at += 4 + length;
    return record;
}

// The formulas of the sheet whose records start at `at`.
void ReadSheetFormulas(const std::string& stream, size_t at, bool biff8,
                       std::map<std::pair<unsigned, unsigned>, TFormulaResult>& cells) {
    std::pair<unsigned, unsigned> pendingText{0, 0};
    bool textPending = false;
    while (at + 4 <= stream.size()) {
        const TRecord record = RecordAt(stream, at);
        if (record.Type == 0x000A) break; // end of the sheet
        if (record.Type == 0x0006 && record.Data.size() >= 14) {
            const std::pair<unsigned, unsigned> cell{U16(record.Data, 0), U16(record.Data, 2)};
            TFormulaResult result;
            textPending = false;
            if (U16(record.Data, 12) == 0xFFFF) {
                const unsigned kind = static_cast<unsigned char>(record.Data[6]);
                const unsigned value = static_cast<unsigned char>(record.Data[8]);
                if (kind == 0) {
                    result.Type = TFormulaResult::Kind::Text; // the STRING record follows
                    textPending = true;
                    pendingText = cell;
                } else if (kind == 1) {
                    result.Type = TFormulaResult::Kind::Boolean;
                    result.Number = value ? 1.0 : 0.0;
                } else if (kind == 3) {
                    result.Type = TFormulaResult::Kind::Text;
                } else {
                    result.Type = TFormulaResult::Kind::Error;
                }
            } else {
                std::memcpy(&result.Number, record.Data.data() + 6, sizeof(double));
            }
            cells[cell] = result;
        } else if (record.Type == 0x0207 && textPending) {
            cells[pendingText].Text = BiffText(record.Data, 0, true, biff8);
            textPending = false;
        }
    }
}

} // namespace

TFormulaCells ReadXlsFormulaCells(const std::filesystem::path& path) {
    TFormulaCells formulas;
    try {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        TCompoundReader container(content.str());
        std::string stream = container.Stream(u"Workbook");
        if (stream.empty()) stream = container.Stream(u"Book");
        size_t at = 0;
        if (stream.size() < 8) return formulas;
        const TRecord bof = RecordAt(stream, at);
        const bool biff8 = bof.Data.size() >= 2 && U16(bof.Data, 0) == 0x0600;
        while (at + 4 <= stream.size()) {
            const TRecord record = RecordAt(stream, at);
            if (record.Type == 0x000A) break; // end of the workbook globals
            if (record.Type != 0x0085 || record.Data.size() < 7) continue;
            const std::string name = BiffText(record.Data, 6, false, biff8);
            ReadSheetFormulas(stream, U32(record.Data, 0), biff8, formulas[name]);
        }
    } catch (const std::exception&) {
        // What could be followed stands; the cell reader reports damaged files itself.
    }
    return formulas;
}

std::string CellName(unsigned row, unsigned column) {
    std::string letters;
    for (unsigned c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

} // namespace kr::detail
