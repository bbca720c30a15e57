/*
 * Turns a version-1 document into the current XML document text and reads that text into a scheme.
 * The file is a sequence of lines, each XORed with a one-byte key, and each line is one record of
 * comma- or blank-separated fields. UnscrambledLines restores the lines, one code page is chosen
 * for all of them, and SplitVersion1Fields cuts each line into a TRecord. Field 0 of a record
 * picks the function that appends its SymbolData to a single layer. After all records are read,
 * repeated ids are renumbered, and the 26 global variables and the description are appended.
 * ImportVersion1Document feeds the result to ReadDocumentText and resets the scheme on any
 * failure.
 */
#include "exchange/Version1Import.h"

#include "document/LayerXml.h"
#include "document/XmlValues.h"
#include "exchange/LegacyText.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/NumberFormat.h"
#include "platform/XmlLayout.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <set>
#include <utility>

namespace kr {

using namespace xml;

namespace {

// Any byte up to the space character, tabs and control bytes included, separates fields. The
// unsigned cast keeps bytes of 128 and above, such as parts of multi-byte characters, inside a
// field.
bool IsSeparatorBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// One decoded record; field access raises Error for a missing field.
class TRecord {
public:
    // line is the file's line number, counting empty lines, so errors point to the right place in
    // the scrambled file.
    TRecord(std::vector<std::string> fields, size_t line)
        : fields_(std::move(fields)), line_(line) {}

    const std::string& Text(size_t index) const {
        if (index >= fields_.size()) Fail("has no field " + std::to_string(index));
        return fields_[index];
    }
    // An empty field counts as missing here, so an empty text and an absent field both give the
    // fallback.
    std::string TextOr(size_t index, const char* fallback) const {
        return index < fields_.size() && !fields_[index].empty() ? fields_[index] : fallback;
    }
    int Integer(size_t index, int minimum, int maximum) const {
        // The value is range-checked as a long long before the narrowing cast, so out-of-range
        // text fails with the record's line number instead of wrapping.
        std::optional<long long> value = ParseInteger(Text(index));
        if (!value || *value < minimum || *value > maximum)
            Fail("field " + std::to_string(index) + " is not an integer from " +
                 std::to_string(minimum) + " to " + std::to_string(maximum));
        return static_cast<int>(*value);
    }
    // A position or id with a default for a missing field; present ones must be integers.
    std::string IntegerOr(size_t index, const char* fallback) const {
        if (index >= fields_.size() || fields_[index].empty()) return fallback;
        // A present field is written back as the parsed number's decimal form, not as the field's
        // own text, and any non-integer text fails.
        return std::to_string(Integer(index, INT_MIN, INT_MAX));
    }
    [[noreturn]] void Fail(const std::string& what) const {
        // Every record failure passes through here and throws Error carrying the line number.
        throw Error("Line " + std::to_string(line_) + " of the version-1 document " + what);
    }

private:
    std::vector<std::string> fields_;
    size_t line_;
};

void AddLocal(pugi::xml_node& list, const char* name, const std::string& value, bool allowMinus) {
    pugi::xml_node item = list.append_child("LocalKineticVariable");
    AddAttribute(item, "Name", name);
    AddAttribute(item, "Value", value);
    AddAttribute(item, "AllowMinusQuantity", allowMinus);
}

pugi::xml_node BeginSymbol(pugi::xml_node& layer, const TRecord& record, const std::string& id,
                           const char* defaultName, const std::string& size) {
    pugi::xml_node symbol = layer.append_child("SymbolData");
    // Fields 0 to 3 of every record are the type, name, left and top. Name, left and top fall back
    // to the given default name and to 0 when missing.
    AddAttribute(symbol, "SymbolType", record.Text(0));
    AddAttribute(symbol, "SymbolID", id);
    AddAttribute(symbol, "SymbolName", record.TextOr(1, defaultName));
    AddAttribute(symbol, "SymbolSize", size);
    AddAttribute(symbol, "Left", record.IntegerOr(2, "0"));
    AddAttribute(symbol, "Top", record.IntegerOr(3, "0"));
    return symbol;
}

void AppendReactant(pugi::xml_node& layer, const TRecord& record) {
    static const std::array<const char*, 5> types = {"Reactant", "Arbitrary Signal", "Sine Wave",
                                                     "Rectangular Wave", "Random Signal"};
    // Reactant records hold field 4 concentration, 5 reactant type, 6 reaction order, 7 id and 8
    // the signal code from 0 to 4; a code outside that range fails the line. Code 0 keeps field 0
    // as the type, and other codes index the table.
    const int code = record.Integer(8, 0, 4);
    pugi::xml_node symbol = BeginSymbol(layer, record, record.IntegerOr(7, "0"), "X", "50");
    symbol.attribute("SymbolType").set_value(code == 0 ? record.Text(0).c_str() : types[code]);
    pugi::xml_node locals = symbol.append_child("ListOfLocalKineticVariables");
    pugi::xml_node points;
    int count = 2;
    // Signals do not use fields 4 and 6 for their locals and get concentration 0.0 and order 1.0.
    // The perturbation signal still uses field 4 as its value at time 0.
    if (code == 0) {
        AddLocal(locals, "Concentration", record.Text(4), false);
        AddLocal(locals, "Reaction Order", record.Text(6), true);
    } else {
        AddLocal(locals, "Concentration", "0.0", false);
        AddLocal(locals, "Reaction Order", "1.0", true);
    }
    if (code == 1) {
        // Field 9 holds k, followed by k times from field 10 and then k values. With k = 2, the
        // times are fields 10 and 11 and the values 12 and 13, and three points are written, the
        // first at time 0.0.
        const int k = record.Integer(9, 0, 100000);
        points = symbol.append_child("ListOfPerturbationPoints");
        AddAttribute(points, "NumberOfPerturbationPoints", k + 1);
        auto addPoint = [&](const std::string& time, const std::string& value) {
            pugi::xml_node point = points.append_child("PerturbationPoint");
            AddAttribute(point, "Time", time);
            AddAttribute(point, "Value", value);
            AddAttribute(point, "AllowMinusQuantity", false);
        };
        addPoint("0.0", record.Text(4));
        for (int j = 0; j < k; ++j)
            addPoint(record.Text(10 + static_cast<size_t>(j)),
                     record.Text(10 + static_cast<size_t>(k + j)));
    } else if (code == 2 || code == 3) {
        // Wave signals read amplitude from field 9, frequency from 10, phase or inverse flag from
        // 11 and offset from 12. The inverse flag is "False" only for the exact text "0".
        count = 6;
        AddLocal(locals, "Amplitude", record.Text(9), false);
        AddLocal(locals, "Offset", record.Text(12), false);
        AddLocal(locals, "Frequency", record.Text(10), false);
        if (code == 2)
            AddLocal(locals, "Phase", record.Text(11), true);
        else
            AddLocal(locals, "Inverse", record.Text(11) == "0" ? "False" : "True", true);
    } else if (code == 4) {
        count = 4;
        AddLocal(locals, "Maximum", record.TextOr(9, "1.0"), false);
        AddLocal(locals, "Minimum", record.TextOr(10, "0.1"), false);
    }
    // The count attribute goes first.
    locals.prepend_attribute("NumberOfLocalKineticVariables") = count;
    // Field 5 is "0" for a variable reactant; any other text makes it a pool.
    AddTextElement(symbol, "ReactantType", record.Text(5) == "0" ? "Variable" : "Pool");
}

void AppendIdList(pugi::xml_node& symbol, const TRecord& record, const char* listName,
                  const char* countName, const char* itemName, size_t countField, int count,
                  const char* modifierType = nullptr) {
    // Field countField holds the count, and the ids follow in the next count fields, each of which
    // must be an integer. When modifierType is given, it is written on every item.
    pugi::xml_node list = symbol.append_child(listName);
    AddAttribute(list, countName, count);
    for (int i = 0; i < count; ++i) {
        pugi::xml_node item = list.append_child(itemName);
        AddAttribute(item, "SymbolID",
                     std::to_string(record.Integer(countField + 1 + static_cast<size_t>(i), INT_MIN,
                                                   INT_MAX)));
        if (modifierType) AddAttribute(item, "ModifierType", modifierType);
    }
}

void AppendMassAction(pugi::xml_node& layer, const TRecord& record) {
    pugi::xml_node symbol = BeginSymbol(layer, record, "0", "k", "50");
    pugi::xml_node locals = symbol.append_child("ListOfLocalKineticVariables");
    AddAttribute(locals, "NumberOfLocalKineticVariables", 1);
    AddLocal(locals, "Rate Constant", record.Text(4), false);
    // Mass action records hold the rate constant in field 4 and the substrate count in field 5,
    // with the ids after it, then the product count directly after the last substrate id. With 2
    // substrates, the ids are fields 6 and 7, the product count is field 8 and the products start
    // at field 9.
    const int substrates = record.Integer(5, 0, 100000);
    AppendIdList(symbol, record, "ListOfSubstrates", "NumberOfSubstrates", "Substrate", 5,
                 substrates);
    const size_t productField = 6 + static_cast<size_t>(substrates);
    AppendIdList(symbol, record, "ListOfProducts", "NumberOfProducts", "Product", productField,
                 record.Integer(productField, 0, 100000));
}

// S1..S9 and M1..M9 (any case) become the lettered slot names SA..SI and MA..MI; V1..V9
// become the names of local parameters 1..9, which the equation encoding knows (a lettered
// "VA" would name no parameter and the layer could not be read). One scan from the left, so
// an inserted name is not converted again.
std::string LetteredNames(const std::string& text, const std::vector<std::string>& locals) {
    // With locals Km and Vmax, "V2*s1/(M3+S1)" becomes "Vmax*SA/(MC+SA)". The letter is matched
    // anywhere, even inside longer names, and only digits 1 to 9 count. A V beyond the number of
    // locals gets a letter, so V5 with two locals gives "VE".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char role = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        const char digit = i + 1 < text.size() ? text[i + 1] : '\0';
        if ((role == 'S' || role == 'M' || role == 'V') && digit >= '1' && digit <= '9') {
            const size_t n = static_cast<size_t>(digit - '1');
            if (role == 'V' && n < locals.size())
                out += locals[n];
            else
                out += std::string(1, role) + static_cast<char>('A' + n);
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

const char* ModifierTypeOf(const std::string& stepType) {
    // All modifiers of a step get one type, taken from the step type in field 0: inhibition kinds
    // give Inhibitor, activation kinds give Activator, and any other text gives UserDefined.
    for (const char* inhibition : {"Competitive Inhibition", "Uncompetitive Inhibition",
                                   "Noncompetitive Inhibition", "Mixed Inhibition"})
        if (stepType == inhibition) return "Inhibitor";
    for (const char* activation :
         {"Catalytic Activation", "Specific Activation", "Mixed Activation"})
        if (stepType == activation) return "Activator";
    return "UserDefined";
}

void AppendEquationStep(pugi::xml_node& layer, const TRecord& record) {
    // Equation steps use fixed fields: 4 the equation; 5 the substrate count, with up to 18 ids in
    // 6 to 23; 24 the modifier count, with up to 26 ids in 25 to 50; 52 the local count, with up
    // to 9 names in 53 to 61 and values in 62 to 70; 71 the product count, followed by the product
    // ids.
    constexpr size_t SubstrateCount = 5, ModifierCount = 24, LocalCount = 52, LocalValues = 62,
                     ProductCount = 71;
    const int substrates = record.Integer(SubstrateCount, 0, ModifierCount - SubstrateCount - 1);
    const int modifiers = record.Integer(ModifierCount, 0, 26);
    const int locals = record.Integer(LocalCount, 0, LocalValues - LocalCount - 1);
    const int products = record.Integer(ProductCount, 0, 100000);
    // The optional symbol size follows the last product id, so with 3 products it is field 75. A
    // present size must be from 1 to 10000; a missing or empty one gives 50.
    const size_t sizeField = ProductCount + 1 + static_cast<size_t>(products);
    pugi::xml_node symbol = BeginSymbol(layer, record, "0", "k",
                                        !record.TextOr(sizeField, "").empty()
                                            ? std::to_string(record.Integer(sizeField, 1, 10000))
                                            : "50");
    pugi::xml_node list = symbol.append_child("ListOfLocalKineticVariables");
    AddAttribute(list, "NumberOfLocalKineticVariables", locals);
    std::vector<std::string> names;
    // Missing local names and values take their defaults. The names collected here are what V1 to
    // V9 in the equation turn into.
    for (int i = 0; i < locals; ++i) {
        pugi::xml_node item = list.append_child("LocalKineticVariable");
        names.push_back(
            record.TextOr(LocalCount + 1 + static_cast<size_t>(i), "LocalKineticVariableName"));
        AddAttribute(item, "Name", names.back());
        AddAttribute(item, "Value", record.TextOr(LocalValues + static_cast<size_t>(i), "1.0"));
        AddAttribute(item, "AllowMinusQuantity", true);
    }
    AddTextElement(symbol, "MathematicalEquation", LetteredNames(record.Text(4), names));
    AppendIdList(symbol, record, "ListOfSubstrates", "NumberOfSubstrates", "Substrate",
                 SubstrateCount, substrates);
    AppendIdList(symbol, record, "ListOfModifiers", "NumberOfModifiers", "Modifier", ModifierCount,
                 modifiers, ModifierTypeOf(record.Text(0)));
    AppendIdList(symbol, record, "ListOfProducts", "NumberOfProducts", "Product", ProductCount,
                 products);
}

} // namespace

std::vector<std::string> SplitVersion1Fields(std::string_view line) {
    // Fields are separated by commas or blanks, and blanks around a comma are skipped. Tracing a,
    // "b ""c""",,d gives a, b "c", an empty field and d. A trailing comma adds an empty last
    // field, and an unclosed quote throws.
    std::vector<std::string> fields;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && IsSeparatorBlank(line[i]))
            ++i;
    };
    skipBlanks();
    while (i < line.size()) {
        std::string field;
        // Inside quotes, a doubled quote is one quote character. Text right after the closing
        // quote, up to the next separator, joins the same field.
        if (line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size())
                    throw Error("A quoted field of a version-1 line is not closed");
                if (line[i] != '"') {
                    field += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        }
        while (i < line.size() && line[i] != ',' && !IsSeparatorBlank(line[i]))
            field += line[i++];
        fields.push_back(std::move(field));
        skipBlanks();
        if (i < line.size() && line[i] == ',') {
            ++i;
            skipBlanks();
            if (i >= line.size()) fields.emplace_back();
        }
    }
    return fields;
}

namespace {

// The unscrambled lines with their line numbers; empty lines are left out.
std::vector<std::pair<size_t, std::string>> UnscrambledLines(std::string_view fileText,
                                                             unsigned char key) {
    // Lines are split on LF, and a trailing CR is removed before unscrambling, so the CR is never
    // XORed. Empty lines still advance the line number but give no record. Every remaining byte is
    // XORed with the key.
    std::vector<std::pair<size_t, std::string>> lines;
    size_t number = 0;
    for (size_t start = 0; start < fileText.size();) {
        size_t end = fileText.find('\n', start);
        if (end == std::string_view::npos) end = fileText.size();
        std::string line(fileText.substr(start, end - start));
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        for (char& c : line)
            c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
        lines.emplace_back(number, std::move(line));
    }
    return lines;
}

// Signals of version 1 that the run of this version does not compute as they are.
void NoteUnrunnableSignal(const TRecord& record, std::vector<std::string>* warnings) {
    // Only records of kind Reactant are checked. Codes 2 to 4 each add one warning, with the name
    // defaulting to X as in AppendReactant.
    if (!warnings || record.Text(0) != "Reactant") return;
    const std::string code = record.TextOr(8, "0");
    const std::string name = record.TextOr(1, "X");
    if (code == "3" || code == "4")
        warnings->push_back("The signal [" + name + "] is a " +
                            (code == "3" ? "Rectangular Wave" : "Random Signal") +
                            ", which cannot run in this version; change it before a calculation.");
    else if (code == "2")
        warnings->push_back("The Sine Wave [" + name +
                            "] has a frequency but no cycle, so it cannot run; set its Cycle "
                            "before a calculation.");
}

} // namespace

std::string ConvertVersion1Document(std::string_view fileText, const std::string& layerName,
                                    unsigned char key, std::vector<std::string>* warnings) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(DocumentRootName);
    pugi::xml_node layers = root.append_child("ListOfLayers");
    AddAttribute(layers, "NumberOfLayers", 1);
    pugi::xml_node layer = layers.append_child("LayerData");
    AddAttribute(layer, "LayerID", 1);
    AddAttribute(layer, "LayerName", layerName.empty() ? std::string("Layer 1") : layerName);

    std::string description;
    // globals hold the 26 values written as GA to GZ. Each is 1.0 unless a GlobalVariable record
    // sets it, and a value of exactly "0.0" is also replaced by 1.0.
    std::array<std::string, 26> globals;
    globals.fill("1.0");
    std::vector<std::pair<size_t, std::string>> lines = UnscrambledLines(fileText, key);
    if (lines.empty()) throw Error("The version-1 document holds no records");
    // Names of older documents are in a Windows code page; the document is UTF-8.
    std::string all;
    // The code page is detected once over all the lines joined, so every record is converted with
    // the same page. A warning is added only when a code page is found.
    for (const auto& line : lines)
        all += line.second + "\n";
    const char* codePage = LegacyCodePage(all);
    if (codePage && warnings)
        warnings->push_back(std::string("The texts of the version-1 document are not UTF-8; they "
                                        "were read in the code page ") +
                            codePage + ".");
    for (auto& [number, text] : lines) {
        TRecord record(SplitVersion1Fields(LegacyTextToUtf8(text, codePage)), number);
        // Field 0 picks the record kind, and any kind other than the four named ones is taken as
        // an equation step, whose kind also chooses the modifier type. A later Description
        // replaces an earlier one.
        const std::string& kind = record.Text(0);
        NoteUnrunnableSignal(record, warnings);
        if (kind == "Description") {
            description = record.Text(1);
        } else if (kind == "GlobalVariable") {
            for (size_t i = 0; i < 26; ++i) {
                const std::string& value = record.Text(i + 1);
                globals[i] = value == "0.0" ? "1.0" : value;
            }
        } else if (kind == "Reactant") {
            AppendReactant(layer, record);
        } else if (kind == "Mass Action") {
            AppendMassAction(layer, record);
        } else {
            AppendEquationStep(layer, record);
        }
    }

    // Reaction steps carry the id 0, which nothing refers to; a layer needs unique ids,
    // so every repeated id is replaced by one above the largest in use.
    long long largest = 0;
    // Ids that do not parse count as 0 when finding the largest. The first symbol with an id keeps
    // it, and later duplicates are numbered upward: reactants 1 and 2 followed by three steps with
    // id 0 end as 0, 3 and 4.
    for (pugi::xml_node symbol : layer.children("SymbolData"))
        largest = std::max(largest, symbol.attribute("SymbolID").as_llong(0));
    std::set<std::string> seen;
    for (pugi::xml_node symbol : layer.children("SymbolData")) {
        pugi::xml_attribute id = symbol.attribute("SymbolID");
        if (!seen.insert(id.value()).second) id.set_value(std::to_string(++largest).c_str());
    }

    // The globals are written after the layer, each allowing negative values. The description goes
    // into a CDATA line of the comments.
    pugi::xml_node list = root.append_child("ListOfGlobalKineticVariables");
    AddAttribute(list, "NumberOfGlobalKineticVariables", 26);
    for (size_t i = 0; i < 26; ++i) {
        pugi::xml_node item = list.append_child("GlobalKineticVariable");
        AddAttribute(item, "Name", std::string("G") + static_cast<char>('A' + i));
        AddAttribute(item, "Value", globals[i]);
        AddAttribute(item, "AllowMinusQuantity", true);
    }
    AddAttribute(list, "Checked", false);
    pugi::xml_node comments = root.append_child("Comments");
    AddAttribute(comments, "Checked", false);
    AddAttribute(comments, "Top", 492);
    comments.append_child("Line").append_child(pugi::node_cdata).set_value(description.c_str());
    return FormatXml(document);
}

std::string Version1LayerName(const std::filesystem::path& path) {
    // The last four characters of the file name are dropped, such as a dot and a three-letter
    // extension, so "model.xyz" gives "model". A name of four characters or fewer gives "Layer 1".
    std::string name = path.filename().string();
    name = name.size() > 4 ? name.substr(0, name.size() - 4) : "";
    return name.empty() ? "Layer 1" : name;
}

bool ImportVersion1Document(TReactionScheme& scheme, const std::filesystem::path& path,
                            const TDocumentContext& context, TNumericalSettings* numerical,
                            std::string* cause) {
    // Any failure resets the scheme to a single layer named Layer 1, so nothing of the file
    // remains. Only failures before the reader runs show the import error, and the cause is stored
    // when a place for it is given.
    auto fail = [&](const std::string& why, bool tell) {
        scheme.Reset();
        scheme.AddLayer("Layer 1");
        if (tell) context.UI.error(Version1ImportFailed);
        if (cause) *cause = why;
        return false;
    };
    std::string document;
    std::vector<std::string> warnings;
    try {
        std::error_code ec;
        // A path that exists but is not a regular file is refused before reading; a missing path
        // is left to ReadWholeFile.
        if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
            throw Error("it is not a regular file");
        document = ConvertVersion1Document(ReadWholeFile(path), Version1LayerName(path),
                                           Version1DocumentKey, &warnings);
    } catch (const std::exception& e) {
        return fail(e.what(), true);
    }
    TDocumentReadResult result = ReadDocumentText(scheme, std::move(document), context);
    // The numerical settings are copied out even when the read then fails.
    if (numerical) *numerical = result.Numerical;
    // A symbol the reader refuses empties its layer: the import holds nothing of the file.
    if (!result.Ok) return fail(result.Cause, false);
    if (!result.LayerFailures.empty()) return fail(result.LayerFailures.front(), false);
    std::string told;
    // Warnings are shown only after a successful read, joined into one message: the first is
    // preceded by CRLF, each later one by a tab and CRLF, and the message ends with a tab.
    for (const std::string& warning : warnings)
        told += (told.empty() ? "\r\n" : "\t\r\n") + warning;
    if (!told.empty()) context.UI.inform(told + "\t");
    return true;
}

TDocumentReadResult ReadDocumentWithLegacyNames(TReactionScheme& scheme,
                                                const std::filesystem::path& path,
                                                TDocumentContext context) {
    // The context is taken by value, so the legacy-name flag applies to this read only.
    context.ConvertLegacyNames = true;
    return ReadDocument(scheme, path, context);
}

} // namespace kr
