#include "platform/NumberFormat.h"
#include "results/WorkbookFormats.h"
#include "results/XlsFormulaCells.h"
#include "results/ZipPackage.h"

#include <pugixml.hpp>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace kr::detail {

namespace fs = std::filesystem;

namespace {

// Element and attribute names without their namespace prefix: writers differ in prefixes.
const char* LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& node, const char* local) {
    return std::strcmp(LocalName(node.name()), local) == 0;
}

pugi::xml_node Child(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_node child : node.children())
        if (Is(child, local)) return child;
    return {};
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

pugi::xml_document ParsePart(TZipPackage& zip, const std::string& name) {
    std::optional<std::string> content = zip.Read(name);
    if (!content) throw TWorkbookError("missing part " + name);
    pugi::xml_document document;
    auto result = document.load_buffer(content->data(), content->size(),
                                       pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result) throw TWorkbookError("damaged part " + name + ": " + result.description());
    return document;
}

// Relationship id -> (type, part name) of one part's relationships.
struct TRelationship {
    std::string Type;
    std::string Part;
};

std::unordered_map<std::string, TRelationship> ReadRelationships(TZipPackage& zip,
                                                                 const std::string& part) {
    size_t slash = part.rfind('/');
    std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    std::string relsName = folder + "_rels/" + file + ".rels";
    std::unordered_map<std::string, TRelationship> relationships;
    pugi::xml_document rels = ParsePart(zip, relsName);
    for (pugi::xml_node r : rels.document_element().children()) {
        if (!Is(r, "Relationship")) continue;
        relationships[r.attribute("Id").value()] = {
            r.attribute("Type").value(), ResolvePartName(part, r.attribute("Target").value())};
    }
    return relationships;
}

// The text of a string item: its <t>, or the <t> of every rich-text run.
std::string StringItemText(const pugi::xml_node& item) {
    std::string text;
    for (pugi::xml_node child : item.children()) {
        if (Is(child, "t"))
            text += child.text().get();
        else if (Is(child, "r"))
            text += Child(child, "t").text().get();
    }
    return text;
}

// "B12" -> column 1, row 11; false for anything else.
bool ParseCellReference(const char* ref, int& row, int& column) {
    int col = 0, r = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        col = col * 26 + (*p - 'A' + 1);
        if (col > 16384) return false;
    }
    if (p == ref) return false;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > 1048576) return false;
    }
    if (p == digits || *p || r == 0) return false;
    row = r - 1;
    column = col - 1;
    return true;
}

class TXlsxWorkbookReader : public TWorkbookReader {
public:
    explicit TXlsxWorkbookReader(const fs::path& path) : zip_(path) {
        std::string workbookPart = "xl/workbook.xml";
        for (auto& [id, rel] : ReadRelationships(zip_, ""))
            if (EndsWith(rel.Type, "/officeDocument")) workbookPart = rel.Part;
        auto relationships = ReadRelationships(zip_, workbookPart);
        for (auto& [id, rel] : relationships)
            if (EndsWith(rel.Type, "/sharedStrings")) ReadSharedStrings(rel.Part);
        pugi::xml_document workbook = ParsePart(zip_, workbookPart);
        for (pugi::xml_node sheet : Child(workbook.document_element(), "sheets").children()) {
            if (!Is(sheet, "sheet")) continue;
            std::string id;
            for (pugi::xml_attribute a : sheet.attributes())
                if (std::strcmp(a.name(), "id") != 0 && std::strcmp(LocalName(a.name()), "id") == 0)
                    id = a.value();
            auto rel = relationships.find(id);
            bool isWorksheet =
                rel != relationships.end() && EndsWith(rel->second.Type, "/worksheet");
            sheets_.push_back(
                {sheet.attribute("name").value(), isWorksheet ? rel->second.Part : ""});
        }
    }

    int GetSheetCount() const override { return static_cast<int>(sheets_.size()); }

    std::string GetSheetName(int sheet) const override { return At(sheet).Name; }

    void PutSheetNo(int sheet) override {
        cells_.clear();
        refused_.clear();
        const std::string& part = At(sheet).Part;
        if (!part.empty()) ReadCells(part);
    }

    TCell GetCell(int row, int column) const override {
        if (row < 0 || column < 0) return {};
        if (auto refused = refused_.find(Key(row, column)); refused != refused_.end())
            throw TWorkbookError("a formula without a value", refused->second);
        auto found = cells_.find(Key(row, column));
        return found == cells_.end() ? TCell{} : found->second;
    }

private:
    struct TSheet {
        std::string Name;
        std::string Part; // empty for a sheet without cells (a chart sheet)
    };

    static std::uint64_t Key(int row, int column) {
        return (static_cast<std::uint64_t>(row) << 32) | static_cast<std::uint32_t>(column);
    }

    const TSheet& At(int sheet) const {
        if (sheet < 0 || sheet >= GetSheetCount()) throw TWorkbookError("no such sheet");
        return sheets_[static_cast<size_t>(sheet)];
    }

    void ReadSharedStrings(const std::string& part) {
        pugi::xml_document document = ParsePart(zip_, part);
        for (pugi::xml_node item : document.document_element().children())
            if (Is(item, "si")) strings_.push_back(StringItemText(item));
    }

    void ReadCells(const std::string& part) {
        pugi::xml_document document = ParsePart(zip_, part);
        int row = -1;
        for (pugi::xml_node rowNode : Child(document.document_element(), "sheetData").children()) {
            if (!Is(rowNode, "row")) continue;
            row = rowNode.attribute("r") ? rowNode.attribute("r").as_int() - 1 : row + 1;
            if (row < 0) throw TWorkbookError("bad row number in " + part);
            int column = -1;
            for (pugi::xml_node c : rowNode.children()) {
                if (!Is(c, "c")) continue;
                int cellRow = row;
                ++column;
                if (c.attribute("r") &&
                    !ParseCellReference(c.attribute("r").value(), cellRow, column))
                    throw TWorkbookError("bad cell reference in " + part);
                // A formula counts with the result stored beside it; without one, or with an
                // error as its result, the cell has no value, which reading it says.
                if (Child(c, "f") &&
                    (!Child(c, "v") || std::string_view(c.attribute("t").value()) == "e")) {
                    refused_[Key(cellRow, column)] =
                        "\r\nThe formula in cell " +
                        CellName(static_cast<unsigned>(cellRow), static_cast<unsigned>(column)) +
                        (Child(c, "v") ? " has an error as its result, not a value.\t"
                                       : " has no stored result.\t");
                    continue;
                }
                TCell cell = ReadCell(c);
                if (cell.Type != TCell::Kind::Empty) cells_[Key(cellRow, column)] = std::move(cell);
            }
        }
    }

    TCell ReadCell(const pugi::xml_node& c) const {
        std::string type = c.attribute("t").value();
        pugi::xml_node value = Child(c, "v");
        TCell cell;
        if (type == "inlineStr") {
            cell.Type = TCell::Kind::Text;
            cell.Text = StringItemText(Child(c, "is"));
        } else if (!value) {
            return cell;
        } else if (type == "s") {
            size_t index = value.text().as_ullong(strings_.size());
            if (index >= strings_.size()) throw TWorkbookError("bad shared string index");
            cell.Type = TCell::Kind::Text;
            cell.Text = strings_[index];
        } else if (auto number = type.empty() || type == "n" || type == "b"
                                     ? ParseNumber(value.text().get())
                                     : std::nullopt) {
            cell.Type = TCell::Kind::Number;
            cell.Number = *number;
        } else {
            cell.Type = TCell::Kind::Text;
            cell.Text = value.text().get();
        }
        if (cell.Type == TCell::Kind::Text && cell.Text.empty()) cell.Type = TCell::Kind::Empty;
        return cell;
    }

    TZipPackage zip_;
    std::vector<std::string> strings_;
    std::vector<TSheet> sheets_;
    std::unordered_map<std::uint64_t, TCell> cells_;
    std::unordered_map<std::uint64_t, std::string> refused_;
};

} // namespace

std::unique_ptr<TWorkbookReader> ReadXlsxWorkbook(const fs::path& path) {
    return std::make_unique<TXlsxWorkbookReader>(path);
}

} // namespace kr::detail
