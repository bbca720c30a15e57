/*
 * Builds small SBML Level 2 Version 4 documents as strings and imports them into an in-memory
 * reaction scheme for tests. MathOf, Ci, Cn and Apply nest into MathML kinetic laws.
 * OneCompartment and Reaction produce model content, and SBMLDocument wraps that content into a
 * full document. ImportInto fills a TImported, whose scheme, information and result the tests then
 * query: Find and its typed wrappers look up symbols, and HasLine and Lines inspect the messages
 * the import recorded. Layer reads the first layer of the scheme, so lookups assume an import has
 * left at least one layer.
 */
#pragma once

// Small SBML documents written inline and imported in memory.

#include "exchange/SBMLImport.h"
#include "expression/RandomGenerator.h"
#include "model/ReactionScheme.h"
#include "results/CalculationData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kr::test {

// The value of the column named `name` in `row` of the first run (a failed expectation and
// NaN when no column has that name).
inline double ValueOf(const TCalculationData& data, const std::string& name, int row) {
    const auto& names = data.ColumnNames;
    auto it = std::find(names.begin(), names.end(), name);
    // The failed expectation names the missing column, so the test output shows which lookup
    // failed; the NaN return lets the caller go on.
    EXPECT_NE(it, names.end()) << name;
    if (it == names.end()) return std::nan("");
    // The iterator distance is the column index; run 0 is the first run.
    return data.GetCalcValue(0, static_cast<int>(it - names.begin()), row);
}

// Reaction places this result inside kineticLaw.
inline std::string MathOf(const std::string& content) {
    return "<math xmlns=\"http://www.w3.org/1998/Math/MathML\">" + content + "</math>";
}

inline std::string Ci(const std::string& id) {
    // The identifier is written with a blank on each side inside the element.
    return "<ci> " + id + " </ci>";
}

inline std::string Cn(const std::string& value) {
    return "<cn> " + value + " </cn>";
}

// The operator becomes an empty element at the head of apply, followed by operands that are
// already concatenated, e.g. Apply("times", Ci("k") + Ci("A")) gives <apply><times/><ci> k
// </ci><ci> A </ci></apply>.
inline std::string Apply(const std::string& op, const std::string& operands) {
    return "<apply><" + op + "/>" + operands + "</apply>";
}

// A Level 2 Version 4 document around the content of its model.
inline std::string SBMLDocument(const std::string& model) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" level=\"2\" version=\"4\">"
           "<model id=\"model\" name=\"Test model\">" +
           model + "</model></sbml>";
}

// The single compartment always has id C, and size goes into the attribute as given.
inline std::string OneCompartment(const std::string& size = "1") {
    return "<listOfCompartments><compartment id=\"C\" size=\"" + size + "\"/></listOfCompartments>";
}

// Reactants and products are blank-separated lists where an item may carry a stoichiometry before
// a star, e.g. "2*A B" yields a reference to A with stoichiometry 2 and one to B without the
// attribute. Every reaction is irreversible, and extra goes after the species lists and before the
// kinetic law.
inline std::string Reaction(const std::string& id, const std::string& reactants,
                            const std::string& products, const std::string& law,
                            const std::string& extra = "") {
    // Walks the list one blank-separated item at a time; consecutive or trailing blanks produce
    // empty items, which are skipped.
    auto references = [](const std::string& list) {
        std::string text;
        size_t pos = 0;
        while (pos < list.size()) {
            size_t end = list.find(' ', pos);
            // When no blank follows, npos as the length takes the rest of the string.
            std::string item = list.substr(pos, end == std::string::npos ? end : end - pos);
            size_t star = item.find('*');
            std::string species = star == std::string::npos ? item : item.substr(star + 1);
            std::string stoichiometry =
                star == std::string::npos ? "" : " stoichiometry=\"" + item.substr(0, star) + "\"";
            if (!item.empty())
                text += "<speciesReference species=\"" + species + "\"" + stoichiometry + "/>";
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        return text;
    };
    std::string text = "<reaction id=\"" + id + "\" reversible=\"false\">";
    // An empty list omits its listOf element altogether rather than writing an empty one.
    if (!reactants.empty())
        text += "<listOfReactants>" + references(reactants) + "</listOfReactants>";
    if (!products.empty()) text += "<listOfProducts>" + references(products) + "</listOfProducts>";
    return text + extra + "<kineticLaw>" + MathOf(law) + "</kineticLaw></reaction>";
}

// Holds everything one import produces; the scheme owns the symbols whose references the lookup
// methods return, so those references live only as long as this object.
struct TImported {
    TReactionScheme Scheme;
    TSBMLInformation Information;
    TSBMLImportResult Result;

    TLayer& Layer() { return *Scheme.Layers.front(); }

    // Searches reactants before reactions and skips reactants of class Shortcut, so a name also
    // held by a shortcut resolves to the other symbol; returns null when nothing matches.
    TSymbol* Find(const std::string& name) {
        for (const auto& s : Layer().Reactants)
            if (s->SymbolName == name && s->symbolClass() != SymbolClass::Shortcut) return s.get();
        for (const auto& s : Layer().Reactions)
            if (s->SymbolName == name) return s.get();
        return nullptr;
    }
    // The typed lookups throw instead of returning null when the name is missing or the symbol is
    // of another kind, so a test stops with the name in the message.
    TReactant& Reactant(const std::string& name) {
        auto* symbol = dynamic_cast<TReactant*>(Find(name));
        if (!symbol) throw std::runtime_error("no reactant " + name);
        return *symbol;
    }
    TMathematicalEquation& Equation(const std::string& name) {
        auto* symbol = dynamic_cast<TMathematicalEquation*>(Find(name));
        if (!symbol) throw std::runtime_error("no equation symbol " + name);
        return *symbol;
    }
    TMassAction& MassAction(const std::string& name) {
        auto* symbol = dynamic_cast<TMassAction*>(Find(name));
        if (!symbol) throw std::runtime_error("no mass action " + name);
        return *symbol;
    }
    // Both kind and text must match exactly; there is no substring search.
    bool HasLine(SBMLLineKind kind, const std::string& text) const {
        for (const auto& line : Information.Lines())
            if (line.Kind == kind && line.Text == text) return true;
        return false;
    }
    // One line per recorded message, prefixed with its kind name, suited for use as a failure
    // message.
    std::string Lines() const {
        std::string text;
        for (const auto& line : Information.Lines())
            text += std::string(SBMLLineKindName(line.Kind)) + ": " + line.Text + "\n";
        return text;
    }
};

inline void ImportInto(TImported& imported, const std::string& document,
                       SBMLParameterMode mode = SBMLParameterMode::Incorporate) {
    // A fixed seed makes any random values drawn during the import repeat from run to run.
    TRandomGenerator random(7);
    // The result is stored rather than checked, so tests can assert on failed imports as well as
    // successful ones.
    imported.Result =
        ImportSBMLText(document, "test.xml", mode, imported.Scheme, imported.Information, random);
}

} // namespace kr::test
