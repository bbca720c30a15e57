/*
 * Decides whether a reaction scheme can go into SBML, what SBML element each reaction symbol
 * becomes, and runs the export command. ExportRoleOf sorts reaction symbols into reactions, rules,
 * events or nothing, and the writer asks it again for every list it builds. SBMLExportRefusal runs
 * before the dataset is touched, so a refused scheme is neither normalized nor derived. ExportSBML
 * then clears the information, normalizes compartments, derives the model, builds the whole text
 * with a fresh TSBMLExportWriter and writes the file last. Each stage that can fail has its own
 * status.
 */
#include "exchange/SBMLExport.h"

#include "engine/ConfigurationDataset.h"
#include "exchange/SBMLExportWriter.h"
#include "platform/FileIO.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"

#include <array>

namespace kr {

namespace {

// Shortcuts pass, so a shortcut to an allowed symbol exports. Every other type, such as signals,
// refuses the scheme.
bool IsAllowedReactantType(const std::string& type) {
    return type == "Reactant" || type == "Parameter" || type == "Compartment" || type == "Shortcut";
}

// The match is on substrings of the upper-cased text, not whole words, so "kAround" (as "KAROUND")
// also counts as using ROUND.
bool MentionsRandomOrRound(const std::string& text) {
    const std::string upper = ToUpperAscii(text);
    for (const char* word : {"ROUND", "RANDU", "RANDG"})
        if (upper.find(word) != std::string::npos) return true;
    return false;
}

bool IsBlank(const std::string& text) {
    // An empty text counts as blank, and so does one of spaces, tabs, CRs and LFs only.
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

const TReactant& ExportTarget(const TReactant& reactant) {
    // A shortcut without a target is exported as itself.
    if (reactant.symbolClass() == SymbolClass::Shortcut) {
        const auto& shortcut = static_cast<const TShortcut&>(reactant);
        if (shortcut.Target) return *shortcut.Target;
    }
    return reactant;
}

SBMLExportRole ExportRoleOf(const TReaction& reaction) {
    // Every symbol that is not a mathematical equation, mass action steps included, is a reaction.
    // Algebraic equations and events are decided before the products are looked at.
    if (reaction.symbolClass() != SymbolClass::MathematicalEquation)
        return SBMLExportRole::Reaction;
    const auto& equation = static_cast<const TMathematicalEquation&>(reaction);
    if (equation.Kind == EquationKind::AlgebraicEquation) return SBMLExportRole::AssignmentRule;
    if (equation.Kind == EquationKind::Event)
        return equation.Execute == "Always" ? SBMLExportRole::AlwaysEvent : SBMLExportRole::Event;
    // A step that changes a parameter or a compartment is a rate rule of that quantity; so is
    // a step without substrates that changes a boundary species of an imported document (one
    // it may change, not a pool), which no SBML reaction may change.
    if (equation.Products.size() == 1) {
        // This only applies with exactly one product, read through its shortcut. A step with two
        // products is never a rate rule.
        const TReactant& target = ExportTarget(*equation.Products[0]);
        if (target.SymbolType == "Parameter" || target.SymbolType == "Compartment")
            return SBMLExportRole::RateRule;
        if (target.SymbolType == "Reactant" && target.BoundaryCondition &&
            target.ReactantType == "Variable" && equation.SubstrateSlots.empty())
            return SBMLExportRole::RateRule;
    }
    // A step without substrates and products changes nothing, and SBML has no such reaction.
    if (equation.Products.empty() && equation.SubstrateSlots.empty())
        return SBMLExportRole::Unchanging;
    return SBMLExportRole::Reaction;
}

std::string SBMLExportRefusal(const TReactionScheme& scheme) {
    const std::vector<TReactant*> reactants = scheme.ReactantSymbols();
    const std::vector<TReaction*> reactions = scheme.ReactionSymbols();
    // The checks run in a fixed order and the first failure wins. A scheme with both a signal
    // symbol and a switch gets the Signals message.
    for (const TReactant* reactant : reactants)
        if (!IsAllowedReactantType(reactant->SymbolType)) return SBMLExportMessages::Signals;
    for (const TReaction* reaction : reactions)
        if (auto* equation = dynamic_cast<const TMathematicalEquation*>(reaction))
            if (!equation->SwitcherSlots.empty()) return SBMLExportMessages::Switches;
    for (const TReaction* reaction : reactions)
        if (auto* equation = dynamic_cast<const TMathematicalEquation*>(reaction))
            if (MentionsRandomOrRound(equation->EncodedEquation) ||
                MentionsRandomOrRound(equation->EncodedTrigger) ||
                MentionsRandomOrRound(equation->EncodedElse))
                return SBMLExportMessages::RandomFunctions;
    // An always-executed event needs a non-blank else equation.
    for (const TReaction* reaction : reactions)
        if (auto* equation = dynamic_cast<const TMathematicalEquation*>(reaction))
            if (equation->Kind == EquationKind::Event && equation->Execute == "Always" &&
                IsBlank(equation->ElseEquation))
                return SBMLExportMessages::AlwaysEvents;
    return "";
}

std::string BuildSBMLDocument(TReactionScheme& scheme, const std::string& modelName,
                              TSBMLInformation& information, const TSBMLExportSource* source) {
    // A new writer is made for each call, so no numbering or metaid counter carries over between
    // exports.
    return TSBMLExportWriter(scheme, information, source).Write(modelName);
}

SBMLExportStatus ExportSBML(TConfigurationDataset& dataset, const std::filesystem::path& path,
                            TSBMLInformation& information, const TSBMLExportSource* source) {
    // Cleared first, so lines from an earlier export do not mix with this one.
    information.Clear();
    if (std::string refusal = SBMLExportRefusal(dataset.Scheme); !refusal.empty()) {
        dataset.UI.error(refusal);
        return SBMLExportStatus::Refused;
    }
    // Compartments are normalized before derivation, and only after the refusal check.
    dataset.NormalizeCompartments();
    if (!dataset.DeriveModel()) return SBMLExportStatus::NotDerived;
    // Nothing is renamed into place after a failure: a previous file stays, no partial file
    // is left. Failures the document's writer reported itself carry no text.
    auto failed = [&](const std::exception& e, SBMLExportStatus status) {
        // An empty what() adds no note; the writer throws Error("") after writing its own red
        // line. The Failed line is added in every case.
        if (*e.what()) information.Note(e.what());
        information.Error(SBMLExportMessages::Failed);
        return status;
    };
    std::string text;
    try {
        // The model name is the file name without folder or extension: "/data/cell.xml" gives
        // "cell".
        text = BuildSBMLDocument(dataset.Scheme, path.stem().string(), information, source);
    } catch (const std::exception& e) {
        return failed(e, SBMLExportStatus::Failed);
    }
    try {
        // A failure here returns NotWritten, which tells a document that could not be made apart
        // from a file that could not be written.
        WriteFileAtomically(path, text);
    } catch (const std::exception& e) {
        return failed(e, SBMLExportStatus::NotWritten);
    }
    return SBMLExportStatus::Written;
}

} // namespace kr
