/*
 * Holds the standard symbols document and the reaction step, algebraic equation and event library
 * documents in memory, and keeps each library file in step with its in-memory copy. Each library
 * lives in one TLibraryDocument slot, found through LibraryIndex; every document passes
 * ParseDocument, which checks the root element and the layer list. At start-up LoadLibraries
 * creates any missing file and then ReadLibrary reads it. A library that cannot be read keeps an
 * empty in-memory document with Loaded false, so RequireLoaded makes WritableLayer and Save refuse
 * and its file is never overwritten. StoreDefinition and RemoveDefinition change the first layer
 * in memory and then write the whole file.
 */
#include "document/Libraries.h"

#include "document/LayerXml.h"
#include "document/LibraryEntries.h"
#include "document/LibraryLegacy.h"
#include "document/SymbolXml.h"
#include "document/XmlValues.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/XmlLayout.h"
#include "settings/Options.h"

#include <string_view>
#include <utility>

namespace kr {

namespace fs = std::filesystem;

namespace {

// The iteration order for the constructor and LoadLibraries; it matches the slot order of
// LibraryIndex and of the `paths` array.
constexpr std::array<EquationKind, 3> LibraryKinds = {
    EquationKind::ReactionStep, EquationKind::AlgebraicEquation, EquationKind::Event};

// -1 for any other kind: Library raises on it, while Definition returns an empty node instead.
int LibraryIndex(EquationKind library) {
    switch (library) {
    case EquationKind::ReactionStep:
        return 0;
    case EquationKind::AlgebraicEquation:
        return 1;
    case EquationKind::Event:
        return 2;
    default:
        return -1;
    }
}

const char* LibraryTitle(EquationKind library) {
    switch (library) {
    case EquationKind::AlgebraicEquation:
        return "algebraic equation library";
    case EquationKind::Event:
        return "event library";
    default:
        return "reaction step library";
    }
}

// Raises Error for text that does not parse, for a foreign root element, or for a malformed layer
// list, so every document kept here has the expected root and layer list.
std::unique_ptr<pugi::xml_document> ParseDocument(const std::string& text) {
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result result =
        document->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result)
        throw Error(std::string("not a well-formed XML document: ") + result.description());
    if (std::string_view(document->document_element().name()) != DocumentRootName)
        throw Error(std::string("the root element is not ") + DocumentRootName);
    // Called only for its check; the layers it returns are discarded.
    StoredLayers(document->document_element()); // raises on a malformed layer list
    return document;
}

// The first stored layer, or an empty node; never raises.
pugi::xml_node FirstLayer(const pugi::xml_node& root) {
    try {
        std::vector<TStoredLayer> layers = StoredLayers(root);
        // An empty node has no children, so FindTemplate, Definitions and StandardPaletteTypes
        // find nothing in a document without layers.
        return layers.empty() ? pugi::xml_node() : layers.front().Element;
    } catch (const Error&) {
        return {};
    }
}

// Copies the entries in document order, so callers can reorder or move them without disturbing a
// live child iteration.
std::vector<pugi::xml_node> SymbolDataOf(const pugi::xml_node& layer) {
    std::vector<pugi::xml_node> entries;
    for (pugi::xml_node entry : layer.children("SymbolData"))
        entries.push_back(entry);
    return entries;
}

// Older libraries called layers networks. Only the element and attribute names are
// renamed: a definition or equation that mentions "Network" keeps its text.
void RenameNetworks(pugi::xml_node root) {
    pugi::xml_node list = root.child("ListOfNetworks");
    list.set_name("ListOfLayers");
    if (pugi::xml_attribute count = list.attribute("NumberOfNetworks"))
        count.set_name("NumberOfLayers");
    for (pugi::xml_node layer : list.children("NetworkData")) {
        layer.set_name("LayerData");
        if (pugi::xml_attribute id = layer.attribute("NetworkID")) id.set_name("LayerID");
        if (pugi::xml_attribute name = layer.attribute("NetworkName")) name.set_name("LayerName");
    }
}

// Entries ascending by SymbolType: exchange sort, byte-wise.
void SortDefinitions(pugi::xml_node layer) {
    // Byte-wise comparison puts uppercase before lowercase, e.g. "Zeta" before "alpha". For types
    // B, A, C the pass with i=0 swaps B and A, which gives A, B, C.
    std::vector<pugi::xml_node> entries = SymbolDataOf(layer);
    auto type = [](const pugi::xml_node& entry) {
        return std::string_view(entry.attribute("SymbolType").value());
    };
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (type(entries[i]) > type(entries[j])) std::swap(entries[i], entries[j]);
    // append_move moves each entry to the end of the layer in sorted order, so the SymbolData
    // elements end up sorted after any other children of the layer.
    for (pugi::xml_node entry : entries)
        layer.append_move(entry);
}

// Follows the dialog text convention used throughout: "\r\n" opens a line and "\t" ends one.
std::string CannotReadLibrary(EquationKind library, const fs::path& path, const char* cause) {
    return "\r\nThe " + std::string(LibraryTitle(library)) + " [" + path.string() +
           "] cannot be read: " + cause +
           ".\t\r\nIts definitions cannot be changed until it is repaired.\t";
}

} // namespace

const char* LibraryLayerName(EquationKind library) {
    switch (library) {
    case EquationKind::AlgebraicEquation:
        return "Algebraic Equation Library";
    case EquationKind::Event:
        return "Event Library";
    default:
        return "Reaction Step Library";
    }
}

// Only the first layer is searched, and the first entry of the type wins when there are
// duplicates.
pugi::xml_node FindTemplate(const pugi::xml_node& documentRoot, const std::string& symbolType) {
    for (pugi::xml_node entry : FirstLayer(documentRoot).children("SymbolData"))
        if (symbolType == entry.attribute("SymbolType").value()) return entry;
    return {};
}

// One layer list with a count of 1 and one empty LayerData; this text always passes ParseDocument.
std::string EmptyLibraryText(EquationKind library) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(DocumentRootName);
    pugi::xml_node list = root.append_child("ListOfLayers");
    xml::AddAttribute(list, "NumberOfLayers", 1);
    pugi::xml_node layer = list.append_child("LayerData");
    xml::AddAttribute(layer, "LayerID", 1);
    xml::AddAttribute(layer, "LayerName", LibraryLayerName(library));
    return FormatXml(document);
}

// standard_ starts with no document element, so StandardTemplate finds nothing until
// LoadStandardSymbols succeeds. Each library starts empty with Loaded false, so changes are
// refused until LoadLibraries has read it.
TLibraries::TLibraries() : standard_(std::make_unique<pugi::xml_document>()) {
    for (EquationKind library : LibraryKinds)
        Library(library).Xml = ParseDocument(EmptyLibraryText(library));
}

TLibraries::~TLibraries() = default;

TLibraries::TLibraryDocument& TLibraries::Library(EquationKind library) {
    int index = LibraryIndex(library);
    if (index < 0)
        throw Error("Only reaction steps, algebraic equations and events have libraries.");
    return libraries_[static_cast<size_t>(index)];
}

const TLibraries::TLibraryDocument& TLibraries::Library(EquationKind library) const {
    // Shares the lookup and its Error for non-library kinds; the non-const Library changes
    // nothing.
    return const_cast<TLibraries*>(this)->Library(library);
}

bool TLibraries::LoadStandardSymbols(const fs::path& path, Interaction& ui) {
    try {
        standard_ = ParseDocument(ReadWholeFile(path));
        return true;
    } catch (const Error& error) {
        // A failed load also drops any document read earlier.
        standard_ = std::make_unique<pugi::xml_document>();
        ui.error("\r\nThe standard symbols document [" + path.string() +
                 "] cannot be read: " + error.what() + ".\t");
        return false;
    }
}

void TLibraries::LoadLibraries(const std::array<fs::path, 3>& paths, const fs::path& legacyFile,
                               Interaction& ui) {
    for (EquationKind library : LibraryKinds) {
        TLibraryDocument& document = Library(library);
        document.Path = paths[static_cast<size_t>(LibraryIndex(library))];
        // The error_code form keeps fs::exists from throwing; when it reports an error, the path
        // is treated as missing and a new file is written there.
        std::error_code ignored;
        if (fs::exists(document.Path, ignored)) {
            ReadLibrary(library, ui);
            continue;
        }
        bool converted = false;
        // Only the reaction step library has a legacy source. A failed conversion is reported, and
        // the library then falls back to an empty file.
        if (library == EquationKind::ReactionStep && fs::exists(legacyFile, ignored)) {
            try {
                WriteFileAtomically(document.Path,
                                    ConvertLegacyUserDefinitions(ReadWholeFile(legacyFile)));
                converted = true;
            } catch (const Error&) {
                ui.error(LegacyConversionFailed);
            }
        }
        if (!converted) {
            try {
                WriteFileAtomically(document.Path, EmptyLibraryText(library));
            } catch (const Error& error) {
                // The run goes on with an empty library; the next change tries the file again.
                ui.error(error.what());
                // No file was written, but Loaded is true so changes are accepted; each Save tries
                // to write the file again.
                document.Xml = ParseDocument(EmptyLibraryText(library));
                document.Loaded = true;
                continue;
            }
        }
        // Reads back the file just written, so the in-memory copy is the one on disk.
        ReadLibrary(library, ui);
    }
}

void TLibraries::LoadLibraries(const TOptions& options, const Folders& folders, Interaction& ui) {
    LoadLibraries({fs::path(options.LibraryPath(TLibraryKind::ReactionStep)),
                   fs::path(options.LibraryPath(TLibraryKind::AlgebraicEquation)),
                   fs::path(options.LibraryPath(TLibraryKind::Event))},
                  LegacyUserDefinitionsPath(folders), ui);
}

void TLibraries::ReadLibrary(EquationKind library, Interaction& ui) {
    TLibraryDocument& document = Library(library);
    try {
        std::unique_ptr<pugi::xml_document> xml = ParseDocument(ReadWholeFile(document.Path));
        pugi::xml_node root = xml->document_element();
        // The rename applies only to a reaction step library that has the old list and lacks the
        // new one.
        if (library == EquationKind::ReactionStep && !root.child("ListOfLayers") &&
            root.child("ListOfNetworks")) {
            RenameNetworks(root);
            // Re-parsing the formatted text runs ParseDocument's checks on the renamed document.
            xml = ParseDocument(FormatXml(*xml));
            try {
                WriteFileAtomically(document.Path, FormatXml(*xml));
            } catch (const Error& error) {
                ui.error(error.what()); // the renamed form is used in memory all the same
            }
        }
        document.Xml = std::move(xml);
        document.Loaded = true;
    } catch (const Error& error) {
        ui.error(CannotReadLibrary(library, document.Path, error.what()));
        document.Xml = ParseDocument(EmptyLibraryText(library));
        document.Loaded = false;
    }
}

pugi::xml_node TLibraries::StandardTemplate(const std::string& symbolType) const {
    return FindTemplate(standard_->document_element(), symbolType);
}

pugi::xml_node TLibraries::Definition(EquationKind library, const std::string& symbolType) const {
    // Non-library kinds yield an empty node, so InLibrary is false for them instead of raising.
    if (LibraryIndex(library) < 0) return {};
    return FindTemplate(Library(library).Xml->document_element(), symbolType);
}

std::vector<std::string> TLibraries::StandardPaletteTypes() const {
    std::vector<std::string> types;
    // For entry types A, "", B, Shortcut, C the palette is A, B: the empty type is skipped and
    // everything from Shortcut on is left out.
    for (pugi::xml_node entry : SymbolDataOf(FirstLayer(standard_->document_element()))) {
        std::string type = entry.attribute("SymbolType").value();
        if (type == "Shortcut") break;
        if (!type.empty()) types.push_back(std::move(type));
    }
    return types;
}

std::vector<pugi::xml_node> TLibraries::Definitions(EquationKind library) const {
    return SymbolDataOf(FirstLayer(Library(library).Xml->document_element()));
}

std::vector<std::string> TLibraries::DefinitionNames(EquationKind library) const {
    std::vector<std::string> names;
    for (const pugi::xml_node& entry : Definitions(library))
        names.emplace_back(entry.attribute("SymbolType").value());
    return names;
}

const fs::path& TLibraries::Path(EquationKind library) const {
    return Library(library).Path;
}

bool TLibraries::IsLoaded(EquationKind library) const {
    return Library(library).Loaded;
}

std::unique_ptr<TSymbol> TLibraries::MakeTemplate(const pugi::xml_node& entry) const {
    return ReadSymbolData(entry, {this, false});
}

void TLibraries::RequireLoaded(EquationKind library) const {
    const TLibraryDocument& document = Library(library);
    if (!document.Loaded)
        throw Error("\r\nThe " + std::string(LibraryTitle(library)) + " [" +
                    document.Path.string() + "] was not read at start-up, so it is not changed.\t");
}

pugi::xml_node TLibraries::WritableLayer(EquationKind library) {
    // Raises before anything is touched when the library was not read at start-up.
    RequireLoaded(library);
    TLibraryDocument& document = Library(library);
    pugi::xml_node root = document.Xml->document_element();
    if (pugi::xml_node layer = FirstLayer(root)) return layer;
    // A layer list without layers: the library gets its one layer now.
    root.remove_child("ListOfLayers");
    pugi::xml_node list = root.prepend_child("ListOfLayers");
    xml::AddAttribute(list, "NumberOfLayers", 1);
    pugi::xml_node layer = list.append_child("LayerData");
    xml::AddAttribute(layer, "LayerID", 1);
    xml::AddAttribute(layer, "LayerName", LibraryLayerName(library));
    return layer;
}

pugi::xml_node TLibraries::StoreDefinition(const TDefinitionFields& fields,
                                           const std::vector<std::string>& localParameters) {
    // Must come first: it raises for an unread library, and Definition then searches the same
    // first layer that the entry is added to.
    pugi::xml_node layer = WritableLayer(fields.Library);
    pugi::xml_node entry = Definition(fields.Library, fields.Name);
    if (entry) {
        // An existing entry is emptied in place rather than replaced, so it keeps its node before
        // sorting.
        while (entry.first_attribute())
            entry.remove_attribute(entry.first_attribute());
        while (entry.first_child())
            entry.remove_child(entry.first_child());
    } else {
        entry = layer.append_child("SymbolData");
    }
    BuildDefinition(entry, fields, localParameters);
    SortDefinitions(layer);
    // If writing fails, the new entry stays in memory.
    Save(fields.Library);
    return entry;
}

bool TLibraries::RemoveDefinition(EquationKind library, const std::string& name) {
    // Called for its loaded check and its layer creation; the node it returns is not needed.
    WritableLayer(library);
    pugi::xml_node entry = Definition(library, name);
    if (!entry) return false;
    entry.parent().remove_child(entry);
    // The entry is already gone from memory when Save raises.
    Save(library);
    return true;
}

void TLibraries::Save(EquationKind library) const {
    // An unread library is never written, so its damaged file stays as it was.
    RequireLoaded(library);
    const TLibraryDocument& document = Library(library);
    WriteFileAtomically(document.Path, FormatXml(*document.Xml));
}

} // namespace kr
