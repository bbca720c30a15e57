/*
 * Runs info: it reads an input path and the --legacy-names and --sbml-parameters options, loads
 * the model into a dataset and prints a plain-text summary on standard output. PrintSummary goes
 * through the layers in order, printing each reactant and then each reaction with the helpers
 * above. It then prints the global parameters in use, the numerical settings and the document's
 * comments. Bad arguments print a message and the usage line, with exit code 2. A model that fails
 * to load also returns 2.
 */
#include "cli/Commands.h"
#include "cli/ConsoleInteraction.h"
#include "cli/Help.h"
#include "cli/ModelLoading.h"
#include "cli/RunOptions.h"
#include "document/Document.h"
#include "document/DocumentMessages.h"
#include "platform/NumberFormat.h"

#include <iostream>
#include <sstream>

namespace kr::cli {

namespace {

// Any kind not listed here prints as "undefined".
const char* KindText(EquationKind kind) {
    switch (kind) {
    case EquationKind::StandardReactionStep:
        return "standard reaction step";
    case EquationKind::ReactionStep:
        return "reaction step";
    case EquationKind::AlgebraicEquation:
        return "algebraic equation";
    case EquationKind::Event:
        return "event";
    default:
        return "undefined";
    }
}

// An empty slot holds a null pointer and prints as "(empty)".
std::string NameOrEmpty(const TReactant* symbol) {
    return symbol ? symbol->SymbolName : std::string("(empty)");
}

// Names are joined by ", ", with null entries as "(empty)". For example, {A, null} gives "A,
// (empty)", and an empty list gives "(none)".
std::string NameList(const std::vector<TReactant*>& symbols) {
    std::string text;
    for (const TReactant* symbol : symbols)
        text += (text.empty() ? "" : ", ") + NameOrEmpty(symbol);
    return text.empty() ? "(none)" : text;
}

// The slot's name is the role letter followed by a letter counted from 'A': ('S', 1) gives "SB"
// and ('M', 0) gives "MA".
std::string SlotName(char role, size_t index) {
    return std::string(1, role) + static_cast<char>('A' + index);
}

// Prints nothing when the symbol has no local parameters. Otherwise it prints one indented line
// such as "k1 = 2, k2 = 0.5".
void PrintParameters(std::ostream& out, const TSymbol& symbol) {
    if (symbol.LocalParameters.empty()) return;
    out << "      ";
    for (size_t i = 0; i < symbol.LocalParameters.size(); ++i) {
        const TKineticVariable& parameter = symbol.LocalParameters[i];
        out << (i ? ", " : "") << parameter.Name << " = " << parameter.Value;
    }
    out << "\n";
}

// The shortcut line appears only for a TShortcut, with "(target not found)" added when its Target
// is null.
void PrintReactant(std::ostream& out, const TReactant& reactant) {
    out << "  " << reactant.SymbolType << " \"" << reactant.SymbolName << "\" at (" << reactant.Left
        << ", " << reactant.Top << ")\n";
    if (auto* shortcut = dynamic_cast<const TShortcut*>(&reactant))
        out << "      shortcut of a " << shortcut->TargetReactantSymbolType
            << (shortcut->Target ? "" : " (target not found)") << "\n";
    PrintParameters(out, reactant);
    out << "      " << reactant.ReactantType;
    if (!reactant.Compartment.empty()) out << ", in " << reactant.Compartment;
    if (reactant.HasOnlySubstanceUnits) out << ", amount";
    if (reactant.DefiningEquation) out << ", defined by " << reactant.DefiningEquation->SymbolName;
    out << "\n";
    if (!reactant.PerturbationPoints.empty()) {
        out << "      points:";
        for (const TPerturbationPoint& point : reactant.PerturbationPoints)
            out << " (" << point.Time << ", " << point.Value << ")";
        out << "\n";
    }
}

// An event prints its trigger, assignment, optional else, delay and priority. Any other equation
// prints its equation, and a switch line when it has a biochemical switch. Algebraic equations
// also print their priority.
void PrintEquation(std::ostream& out, const TMathematicalEquation& equation) {
    if (equation.Kind == EquationKind::Event) {
        out << "      trigger: " << equation.TriggerEquation << " (" << equation.Execute << ")\n";
        out << "      assignment: " << equation.MathematicalEquation << "\n";
        if (!equation.ElseEquation.empty()) out << "      else: " << equation.ElseEquation << "\n";
        out << "      delay: " << equation.DelayEquation
            << ", priority: " << equation.PriorityEquation << "\n";
    } else {
        out << "      equation: " << equation.MathematicalEquation << "\n";
        if (equation.BiochemicalSwitch)
            out << "      switch: if " << equation.TriggerEquation << " else "
                << equation.ElseEquation << "\n";
    }
    if (equation.Kind == EquationKind::AlgebraicEquation)
        out << "      priority: " << equation.Priority << "\n";
    // Slot lines are skipped when the list is empty. symbolAt smooths over the two slot types:
    // substrate slots hold the symbol pointer itself, and modifier slots hold it in their Symbol
    // member.
    auto slots = [&](const char* title, char role, size_t count, auto symbolAt) {
        if (count == 0) return;
        out << "      " << title << ":";
        for (size_t i = 0; i < count; ++i)
            out << (i ? ", " : " ") << SlotName(role, i) << " = " << NameOrEmpty(symbolAt(i));
        out << "\n";
    };
    slots("substrates", 'S', equation.SubstrateSlots.size(),
          [&](size_t i) { return equation.SubstrateSlots[i]; });
    slots("modifiers", 'M', equation.ModifierSlots.size(),
          [&](size_t i) { return equation.ModifierSlots[i].Symbol; });
    if (!equation.SwitcherSlots.empty()) {
        out << "      switchers:";
        for (const TSwitcherSlot& slot : equation.SwitcherSlots)
            out << " " << NameOrEmpty(slot.Symbol) << " (" << slot.SwitchType << ")";
        out << "\n";
    }
}

// Two dynamic casts pick the extra lines. A TMathematicalEquation adds its kind and its equation
// block, and a TMassAction adds its substrates. Products are always printed last.
void PrintReaction(std::ostream& out, const TReaction& reaction) {
    out << "  " << reaction.SymbolType << " \"" << reaction.SymbolName << "\" at (" << reaction.Left
        << ", " << reaction.Top << ")";
    auto* equation = dynamic_cast<const TMathematicalEquation*>(&reaction);
    if (equation) out << ", " << KindText(equation->Kind);
    out << "\n";
    PrintParameters(out, reaction);
    if (auto* massAction = dynamic_cast<const TMassAction*>(&reaction))
        out << "      substrates: " << NameList(massAction->Substrates) << "\n";
    if (equation) PrintEquation(out, *equation);
    out << "      products: " << NameList(reaction.Products) << "\n";
}

void PrintSummary(std::ostream& out, const std::string& path, const TReactionScheme& scheme,
                  const TNumericalSettings& numerical) {
    out << "Document: " << path << "\n";
    // Layers are numbered from 1 in the lines below, while the loop index starts at 0.
    out << "Layers: " << scheme.Layers.size() << ", symbols: " << scheme.SymbolCount() << "\n";
    for (size_t i = 0; i < scheme.Layers.size(); ++i) {
        const TLayer& layer = *scheme.Layers[i];
        out << "\nLayer " << i + 1 << " \"" << layer.Name << "\": " << layer.Reactants.size()
            << " reactant-family, " << layer.Reactions.size() << " reaction-family symbols\n";
        for (const auto& reactant : layer.Reactants)
            PrintReactant(out, *reactant);
        for (const auto& reaction : layer.Reactions)
            PrintReaction(out, *reaction);
    }
    out << "\nGlobal parameters in use:";
    bool any = false;
    for (size_t i = 0; i < scheme.GlobalParameters.size(); ++i) {
        // GlobalUsed runs parallel to GlobalParameters, so only parameters marked as used are
        // listed. When none is used, " none" ends the heading line.
        if (!scheme.GlobalUsed[i]) continue;
        any = true;
        out << "\n  " << scheme.GlobalParameters[i].Name << " = "
            << scheme.GlobalParameters[i].Value;
    }
    out << (any ? "\n" : " none\n");
    out << "\nNumerical calculation: Method " << numerical.Method << ", MaxStepSize "
        << FormatGeneral(numerical.MaxStepSize) << ", Convergence "
        << FormatGeneral(numerical.Convergence) << ", UseRandSeed "
        << (numerical.UseRandSeed ? "True" : "False") << ", RandSeed " << numerical.RandSeed
        << "\n";
    if (!scheme.Comments.empty()) {
        out << "\nComments:\n";
        for (const std::string& line : scheme.Comments)
            out << "  " << line << "\n";
    }
}

} // namespace

int InfoCommand(const Arguments& args) {
    if (WantsHelp(args)) return ShowHelp(InfoHelp);
    std::string path;
    std::optional<std::string> mode;
    // --legacy-names reads S1..S9, M1..M9, G1..G9 and V1..Vn in equations as the older
    // program generation wrote them.
    bool legacyNames = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--legacy-names") {
            legacyNames = true;
        } else if (args[i] == "--sbml-parameters" && i + 1 < args.size()) {
            mode = SBMLParametersOption(args[++i]);
            if (!mode) {
                std::cerr << "kinorax-cli: unknown SBML parameter mode '" << args[i]
                          << "' (incorporate, nonconstant or all)\n";
                return ShowUsage(InfoHelp);
            }
        } else if (path.empty() && !(args[i].size() > 1 && args[i][0] == '-')) {
            path = args[i];
        } else {
            std::cerr << "kinorax-cli: unexpected argument '" << args[i] << "'\n";
            return ShowUsage(InfoHelp);
        }
    }
    if (path.empty()) {
        std::cerr << "kinorax-cli: no input file\n";
        return ShowUsage(InfoHelp);
    }
    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    // The settings are consulted only for a path with an SBML extension when no mode was given.
    // Any other missing mode is passed to LoadModel as "Incorporate".
    if (!mode && HasSBMLExtension(path)) mode = SBMLParameterModeFor({}, LoadCliSettings(ui));
    if (!LoadModel(dataset, path, ui, mode.value_or("Incorporate"), legacyNames)) return 2;
    // The summary is printed from the scheme and numerical settings as LoadModel left them in the
    // dataset.
    PrintSummary(std::cout, path, dataset.Scheme, dataset.Numerical);
    return 0;
}

} // namespace kr::cli
