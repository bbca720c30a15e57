/*
 * Converts a legacy user definition file, one comma-separated definition per line, into library
 * XML text. ConvertLegacyUserDefinitions splits the text into lines, XORs each byte with the mask,
 * splits the fields with SplitLegacyFields and wraps each line in TLegacyLine. TLegacyLine reports
 * a missing or bad field as Error with the physical line number. The lines are sorted by type,
 * then AppendDefinition turns each into a SymbolData element of one layer, reading counts at fixed
 * positions and the variable-length ID lists after them.
 */
#include "document/LibraryLegacy.h"

#include "document/LayerXml.h"
#include "document/XmlValues.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/NumberFormat.h"
#include "platform/XmlLayout.h"

#include <pugixml.hpp>

#include <climits>
#include <utility>

namespace kr {

using namespace xml;

namespace {

// Field positions of a legacy definition line.
constexpr size_t TypeField = 0;
constexpr size_t NameField = 1;
constexpr size_t LeftField = 2;
constexpr size_t TopField = 3;
constexpr size_t EquationField = 4;
constexpr size_t SubstrateCountField = 5;  // then the substrate IDs
constexpr size_t ModifierCountField = 24;  // then the modifier IDs
// Parameter names occupy fields 53 to 61 and values 62 to 70, so at most nine parameters fit; the
// value of parameter i is at 62 + i.
constexpr size_t ParameterCountField = 52; // then the names; the values from 62 on
constexpr size_t ParameterValueField = 62;
// The symbol size sits right after the last product ID: with 2 products it is field 74.
constexpr size_t ProductCountField = 71; // then the product IDs, then the symbol size

// One split line plus its 1-based line number in the file, kept so that every failure names the
// line.
class TLegacyLine {
public:
    TLegacyLine(std::vector<std::string> fields, size_t number)
        : fields_(std::move(fields)), number_(number) {}

    // A read past the last field throws instead of indexing out of range.
    const std::string& Text(size_t index) const {
        if (index >= fields_.size()) Fail("has no field " + std::to_string(index));
        return fields_[index];
    }

    // Parses the whole field as an integer and requires minimum <= value <= maximum, so the cast
    // to int keeps the value. Example: Integer(24, 0, 26) on "27" throws "Line n of the legacy
    // definitions field 24 is not an integer from 0 to 26".
    int Integer(size_t index, int minimum, int maximum) const {
        std::optional<long long> value = ParseInteger(Text(index));
        if (!value || *value < minimum || *value > maximum)
            Fail("field " + std::to_string(index) + " is not an integer from " +
                 std::to_string(minimum) + " to " + std::to_string(maximum));
        return static_cast<int>(*value);
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw Error("Line " + std::to_string(number_) + " of the legacy definitions " + what);
    }

private:
    std::vector<std::string> fields_;
    size_t number_;
};

// Item i takes its ID from field countField + 1 + i, so the IDs follow their count directly. A
// missing or non-integer ID throws through TLegacyLine.
void AppendReferences(pugi::xml_node& symbolData, const TLegacyLine& line, const char* listName,
                      const char* countName, const char* itemName, size_t countField, int count,
                      bool modifiers) {
    pugi::xml_node list = symbolData.append_child(listName);
    AddAttribute(list, countName, count);
    for (int i = 0; i < count; ++i) {
        pugi::xml_node item = list.append_child(itemName);
        AddAttribute(item, "SymbolID",
                     line.Integer(countField + 1 + static_cast<size_t>(i), INT_MIN, INT_MAX));
        if (modifiers) AddAttribute(item, "ModifierType", "UserDefined");
    }
}

// Counts are range-checked before they serve as field offsets. Substrates are limited to 18, since
// their IDs fill 6 to 23. Modifiers are limited to 26 (IDs 25 to 50) and parameters to 9. This
// keeps each ID list from running into the next count field. The product count decides where the
// size field lies.
void AppendDefinition(pugi::xml_node& layer, const TLegacyLine& line) {
    pugi::xml_node symbolData = layer.append_child("SymbolData");
    const int substrates = line.Integer(
        SubstrateCountField, 0, static_cast<int>(ModifierCountField - SubstrateCountField - 1));
    const int modifiers = line.Integer(ModifierCountField, 0, 26);
    const int parameters = line.Integer(
        ParameterCountField, 0, static_cast<int>(ParameterValueField - ParameterCountField - 1));
    const int products = line.Integer(ProductCountField, 0, 10000);
    const size_t sizeField = ProductCountField + 1 + static_cast<size_t>(products);

    AddAttribute(symbolData, "SymbolType", line.Text(TypeField));
    AddAttribute(symbolData, "SymbolID", "0");
    AddAttribute(symbolData, "SymbolName", line.Text(NameField));
    AddAttribute(symbolData, "SymbolSize", line.Integer(sizeField, 1, 10000));
    AddAttribute(symbolData, "Left", line.Integer(LeftField, INT_MIN, INT_MAX));
    AddAttribute(symbolData, "Top", line.Integer(TopField, INT_MIN, INT_MAX));

    // Legacy entries use the Variables spelling, which LocalParameterCount also reads. Unlike new
    // definitions, they keep their stored values and allow negative quantities.
    pugi::xml_node locals = symbolData.append_child("ListOfLocalKineticVariables");
    AddAttribute(locals, "NumberOfLocalKineticVariables", parameters);
    for (int i = 0; i < parameters; ++i) {
        pugi::xml_node item = locals.append_child("LocalKineticVariable");
        AddAttribute(item, "Name", line.Text(ParameterCountField + 1 + static_cast<size_t>(i)));
        AddAttribute(item, "Value", line.Text(ParameterValueField + static_cast<size_t>(i)));
        AddAttribute(item, "AllowMinusQuantity", true);
    }
    AddTextElement(symbolData, "MathematicalEquation", line.Text(EquationField));
    AppendReferences(symbolData, line, "ListOfSubstrates", "NumberOfSubstrates", "Substrate",
                     SubstrateCountField, substrates, false);
    AppendReferences(symbolData, line, "ListOfModifiers", "NumberOfModifiers", "Modifier",
                     ModifierCountField, modifiers, true);
    AppendReferences(symbolData, line, "ListOfProducts", "NumberOfProducts", "Product",
                     ProductCountField, products, false);
}

} // namespace

// An empty configuration path gives an empty result. Otherwise the file is sought under the parent
// of the configuration path, which places it beside the configuration folder when that path has no
// trailing separator.
std::filesystem::path LegacyUserDefinitionsPath(const Folders& folders) {
    if (folders.configuration.empty()) return {};
    return folders.configuration.parent_path() / "KINORAX" / "UserDef.rtl";
}

// A quote opens a quoted section only at the start of a field. After the closing quote, any text
// up to the comma is appended, so "a,b"c,d yields "a,bc" and "d". A quote elsewhere is kept
// literally. An empty line yields one empty field, and a trailing comma adds an empty last field,
// so the result is never empty.
std::vector<std::string> SplitLegacyFields(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    size_t i = 0;
    while (true) {
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size())
                    throw Error("A quoted field of the legacy definitions is not closed");
                if (line[i] == '"') {
                    // Two quotes in a row inside a quoted section add one quote and stay inside
                    // the section.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    field += line[i];
                }
            }
        }
        while (i < line.size() && line[i] != ',')
            field += line[i++];
        fields.push_back(std::move(field));
        field.clear();
        if (i >= line.size()) break;
        ++i; // the comma
    }
    return fields;
}

// Splits on '\n' only. The loop runs while start <= size, so text after the last newline still
// forms a line. Numbers count blank lines too, so error messages give the line as it stands in the
// file.
std::string ConvertLegacyUserDefinitions(std::string_view fileText, unsigned char mask) {
    std::vector<TLegacyLine> lines;
    size_t number = 0;
    for (size_t start = 0; start <= fileText.size();) {
        size_t end = fileText.find('\n', start);
        if (end == std::string_view::npos) end = fileText.size();
        std::string line(fileText.substr(start, end - start));
        start = end + 1;
        ++number;
        // A trailing carriage return is removed before each byte is XORed with mask.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (char& c : line)
            c = static_cast<char>(static_cast<unsigned char>(c) ^ mask);
        // Blank lines are skipped, and every kept line has at least one field, so Text(TypeField)
        // in the sort cannot throw.
        if (!line.empty()) lines.emplace_back(SplitLegacyFields(line), number);
    }
    // Ascending by SymbolType: exchange sort, byte-wise.
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (lines[i].Text(TypeField) > lines[j].Text(TypeField)) std::swap(lines[i], lines[j]);

    // The output holds one layer with LayerID 1 and the definitions in sorted order; any line that
    // fails to convert throws before text is returned.
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(DocumentRootName);
    pugi::xml_node list = root.append_child("ListOfLayers");
    AddAttribute(list, "NumberOfLayers", 1);
    pugi::xml_node layer = list.append_child("LayerData");
    AddAttribute(layer, "LayerID", 1);
    AddAttribute(layer, "LayerName", "User Defined Symbols");
    for (const TLegacyLine& line : lines)
        AppendDefinition(layer, line);
    return FormatXml(document);
}

} // namespace kr
