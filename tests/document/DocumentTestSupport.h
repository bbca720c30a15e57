#pragma once

#include "document/Document.h"
#include "model/ReactionScheme.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kr::test {

// Symbols built the way the palette templates build them.
TReactant& AddReactant(TLayer& layer, const std::string& type, const std::string& name, int left,
                       int top, const std::string& value = "1.0");
TShortcut& AddShortcut(TReactionScheme& scheme, TLayer& layer, const std::string& name, int left,
                       int top, const std::string& coefficient = "1");
TMassAction& AddMassAction(TLayer& layer, const std::string& name, int left, int top,
                           const std::string& rateConstant);
// An equation-defined symbol carrying its whole definition; `type` is the stored Type
// ("Reaction Step", "Algebraic Equation", "Event").
TMathematicalEquation& AddEquation(TLayer& layer, const std::string& symbolType,
                                   const std::string& type, const std::string& name, int left,
                                   int top, const std::string& equation,
                                   const std::vector<TKineticVariable>& locals, int substrates,
                                   int modifiers);

TSymbol& Named(const TReactionScheme& scheme, const std::string& name);

// The example documents of the project, built from scratch.
void BuildEnzymeReaction(TReactionScheme& scheme);
void BuildTwoLayerCompartment(TReactionScheme& scheme);
void BuildAlgebraicEvent(TReactionScheme& scheme);

// Library documents held in memory: definitions are added as SymbolData elements.
class TTestLibraries : public TLibraryDefinitions {
public:
    TTestLibraries();
    pugi::xml_node StandardTemplate(const std::string& symbolType) const override;
    pugi::xml_node Definition(EquationKind library, const std::string& symbolType) const override;
    // Adds the definition of `symbol` to the library of `library`.
    pugi::xml_node Define(EquationKind library, const TSymbol& symbol);

private:
    pugi::xml_document standard_, reactionSteps_, algebraicEquations_, events_;
};

// Numbered stamps, one per wait.
class TCountingTimeStamps : public TTimeStampSource {
public:
    std::string Now() override { return "2024-01-02 03:04:" + std::to_string(10 + waits); }
    void Wait() override { ++waits; }
    int waits = 0;
};

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);
// Replaces the first occurrence of `from`; fails the test when it is absent.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to);

std::filesystem::path ExamplePath(const std::string& name);
std::filesystem::path DataPath(const std::string& name);

// The stored form of a scheme, for comparing two schemes.
std::string Stored(TReactionScheme& scheme,
                   const TNumericalSettings& numerical = DocumentDefaultNumericalSettings());

} // namespace kr::test
