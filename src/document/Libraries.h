#pragma once

#include "document/LibraryDefinitions.h"
#include "document/LibraryValidation.h"
#include "platform/Interaction.h"

#include <pugixml.hpp>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kr {

class TOptions;
struct Folders;

inline constexpr const char* StandardSymbolsFileName = "StandardSymbols.krm";

// The LayerName of a library document (ReactionStep, AlgebraicEquation or Event).
const char* LibraryLayerName(EquationKind library);

// The first SymbolData of `symbolType` in the first layer of a parsed document (its root
// element), or an empty node.
pugi::xml_node FindTemplate(const pugi::xml_node& documentRoot, const std::string& symbolType);

// The text of a library document without definitions.
std::string EmptyLibraryText(EquationKind library);

// The standard symbols document and the reaction step, algebraic equation and event
// libraries, read at start-up and kept for the whole run. Every change of a library is
// written to its file at once.
class TLibraries : public TLibraryDefinitions {
public:
    TLibraries();
    ~TLibraries() override;

    // Reads the read-only standard symbols document. A failure is reported and leaves the
    // standard palette empty; returns whether the document was read.
    bool LoadStandardSymbols(const std::filesystem::path& path, Interaction& ui);

    // Start-up: creates each missing library (the reaction step library from a legacy
    // "UserDef.rtl" at `legacyFile` when there is one), then reads the three. A library that
    // cannot be read is reported and kept empty, and refuses changes so that its file stays
    // as it is. `paths` is indexed ReactionStep, AlgebraicEquation, Event.
    void LoadLibraries(const std::array<std::filesystem::path, 3>& paths,
                       const std::filesystem::path& legacyFile, Interaction& ui);
    // The same with the paths of the settings and the legacy file of the user's folders.
    void LoadLibraries(const TOptions& options, const Folders& folders, Interaction& ui);

    pugi::xml_node StandardTemplate(const std::string& symbolType) const override;
    pugi::xml_node Definition(EquationKind library, const std::string& symbolType) const override;

    // The standard palette: the types before the first "Shortcut" entry, empty ones skipped.
    std::vector<std::string> StandardPaletteTypes() const;
    // The definitions of a library in document order (its palette and manager list).
    std::vector<pugi::xml_node> Definitions(EquationKind library) const;
    std::vector<std::string> DefinitionNames(EquationKind library) const;
    const std::filesystem::path& Path(EquationKind library) const;
    // False when the library could not be read at start-up; it is then not changed.
    bool IsLoaded(EquationKind library) const;
    // Raises Error with the user's message when the library could not be read at start-up.
    void RequireLoaded(EquationKind library) const;

    // A template symbol made from an entry of any of the documents, its equation kind
    // decided by these libraries. Raises Error on a malformed entry.
    std::unique_ptr<TSymbol> MakeTemplate(const pugi::xml_node& entry) const;

    // Writes an accepted definition: the entry of the same name is replaced, otherwise one is
    // appended; then the entries are sorted by SymbolType and the library is written.
    // Raises Error when the library was not loaded (nothing changes) or cannot be written
    // (the change stays in memory).
    pugi::xml_node StoreDefinition(const TDefinitionFields& fields,
                                   const std::vector<std::string>& localParameters);
    // Removes the definition and writes the library; false when there is none. Raises
    // Error as StoreDefinition does.
    bool RemoveDefinition(EquationKind library, const std::string& name);
    // Writes the library to its file; raises Error (also when it was not loaded).
    void Save(EquationKind library) const;

private:
    struct TLibraryDocument {
        std::filesystem::path Path;
        std::unique_ptr<pugi::xml_document> Xml;
        bool Loaded = false;
    };

    TLibraryDocument& Library(EquationKind library);
    const TLibraryDocument& Library(EquationKind library) const;
    // The library's layer, created when the document has none.
    pugi::xml_node WritableLayer(EquationKind library);
    void ReadLibrary(EquationKind library, Interaction& ui);

    std::unique_ptr<pugi::xml_document> standard_;
    std::array<TLibraryDocument, 3> libraries_;
};

} // namespace kr
