/*
 * Turns a derived reaction model into a pair of MATLAB/GNU Octave scripts. ExportOctave runs the
 * steps in order: OctaveExportRefusal screens the scheme, the dataset normalizes compartments and
 * derives the model, and BuildOctaveScripts writes the text. BuildOctaveScripts uses
 * OctaveInitialValues for X0, and the rule order from RuleEvaluationOrder decides those starting
 * values. Every model term passes through the shared translator and then MATLABReferences, which
 * rewrites bracketed state, parameter and rate references into MATLAB indexing.
 */
#include "exchange/OctaveExport.h"

#include "engine/ConfigurationDataset.h"
#include "expression/Interpreter.h"
#include "expression/MATLABTranslator.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"

#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace kr {

namespace {

// Used both to reject matches that are the tail of a longer identifier and to clean file stems
// into script names.
bool IsIdentifierCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The indexed references in MATLAB form: X[0] is the time t, X[i] X(i), k[i] k(i), and
// the rates t[j] (from 0) become a(j+1).
std::string MATLABReferences(const std::string& text) {
    // Scans left to right and copies anything that is not a reference. For example
    // "X[0]*k[2]+t[0]" becomes "t*k(2)+a(1)", while "dX[1]" stays as it is because 'd' comes
    // before the X.
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const bool reference = (c == 'X' || c == 'k' || c == 't') && i + 1 < text.size() &&
                               text[i + 1] == '[' &&
                               (i == 0 || !IsIdentifierCharacter(text[i - 1]));
        // A reference letter followed by "[" but with no closing "]" anywhere after it falls
        // through to the plain copy below.
        const size_t close = reference ? text.find(']', i + 2) : std::string::npos;
        if (close == std::string::npos) {
            out += c;
            ++i;
            continue;
        }
        const std::string index = text.substr(i + 2, close - i - 2);
        // Only index 0 of X becomes the time. Any other X index keeps its number, because state
        // slot i is MATLAB X(i).
        if (c == 'X' && index == "0")
            out += "t";
        else if (c == 't')
            out += "a(" + std::to_string(std::stoll(index) + 1) + ")";
        else
            out += std::string(1, c) + "(" + index + ")";
        // Resumes after the "]", so the index text is never copied twice.
        i = close + 1;
    }
    return out;
}

std::string Translated(const std::string& term) {
    // The order matters: the translator's output must still hold the bracketed references that
    // MATLABReferences then rewrites.
    return MATLABReferences(TranslateIPTermToMATLAB(term));
}

// "[" + values separated by ";" + "]".
std::string Column(const std::vector<double>& values, size_t first, size_t end) {
    std::string text = "[";
    for (size_t i = first; i < end; ++i)
        text += FormatGeneral(values[i]) + (i + 1 < end ? ";" : "");
    return text + "]";
}

// The states an IP term reads (X[n]).
std::set<int> StatesRead(const std::string& term) {
    std::set<int> states;
    // The search resumes two characters after each hit, so "X[1]+X[2]" finds both references.
    for (size_t at = term.find("X["); at != std::string::npos; at = term.find("X[", at + 2)) {
        // A match preceded by an identifier character, as in "MX[4]", belongs to another name and
        // is skipped.
        if (at > 0 && IsIdentifierCharacter(term[at - 1])) continue;
        const size_t close = term.find(']', at + 2);
        if (close == std::string::npos) break;
        // Indices that do not parse as integers are ignored instead of stopping the scan.
        if (std::optional<long long> n = ParseInteger(term.substr(at + 2, close - at - 2)))
            states.insert(static_cast<int>(*n));
    }
    return states;
}

// The order the rules are evaluated in at time 0: a rule after the rules whose variables
// it reads, so that chains of rules start from their true values; otherwise from the last
// record to the first. Rules in a loop keep that order among themselves.
std::vector<size_t> RuleEvaluationOrder(const std::vector<TAlgebraicRuleEquationData>& rules) {
    const size_t count = rules.size();
    std::map<int, std::vector<size_t>> rulesOf;
    for (size_t r = 0; r < count; ++r)
        rulesOf[rules[r].Target].push_back(r);
    std::vector<std::vector<size_t>> readBy(count);
    std::vector<size_t> waiting(count, 0);
    for (size_t r = 0; r < count; ++r)
        for (int state : StatesRead(rules[r].IPTerm))
            if (auto it = rulesOf.find(state); it != rulesOf.end())
                for (size_t other : it->second)
                    if (other != r) {
                        // If rule r reads a state that other rules set, each of those rules must
                        // come first. A rule reading its own target adds no edge.
                        readBy[other].push_back(r);
                        ++waiting[r];
                    }
    std::vector<size_t> order;
    std::vector<char> done(count, 0);
    while (order.size() < count) {
        // The last ready rule; when none is ready (a loop), the last one not done.
        size_t next = count;
        // Scanning from the end gives the last-to-first default. Example: rule 0 sets X2 from X[3]
        // and rule 1 sets X3 with no reads. Rule 1 is ready first, its reader rule 0 then drops to
        // 0 waiting, and the order is {1, 0}.
        for (size_t r = count; r-- > 0;)
            if (!done[r] && waiting[r] == 0) {
                next = r;
                break;
            }
        // No rule is ready, so a cycle remains. Taking the last unfinished rule breaks it, and its
        // readers are still released below.
        if (next == count)
            for (size_t r = count; r-- > 0;)
                if (!done[r]) {
                    next = r;
                    break;
                }
        done[next] = 1;
        order.push_back(next);
        for (size_t reader : readBy[next])
            if (waiting[reader] > 0) --waiting[reader];
    }
    return order;
}

} // namespace

// The checks run in a fixed order, and the first hit decides the message. A Compartment symbol
// passes the type check, so it is refused only after switches and events have been checked.
std::string OctaveExportRefusal(const TReactionScheme& scheme) {
    const std::vector<TReactant*> reactants = scheme.ReactantSymbols();
    const std::vector<TReaction*> reactions = scheme.ReactionSymbols();
    for (const TReactant* reactant : reactants) {
        const std::string& type = reactant->SymbolType;
        if (type != "Reactant" && type != "Parameter" && type != "Compartment" &&
            type != "Shortcut")
            return OctaveExportMessages::Signals;
    }
    for (const TReaction* reaction : reactions)
        if (auto* equation = dynamic_cast<const TMathematicalEquation*>(reaction))
            if (!equation->SwitcherSlots.empty()) return OctaveExportMessages::Switches;
    for (const TReaction* reaction : reactions)
        if (auto* equation = dynamic_cast<const TMathematicalEquation*>(reaction))
            if (equation->Kind == EquationKind::Event) return OctaveExportMessages::Events;
    for (const TReactant* reactant : reactants)
        if (reactant->SymbolType == "Compartment") return OctaveExportMessages::Compartments;
    return "";
}

std::string OctaveScriptName(const std::filesystem::path& chosen) {
    std::string name;
    // Blanks are dropped and other non-identifier characters become "_". "my model-2.txt" gives
    // "mymodel_2", and a stem "2run" becomes "M2run" below.
    for (char c : chosen.stem().string())
        if (c != ' ') name += IsIdentifierCharacter(c) ? c : '_';
    // An empty stem gives just "M".
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name = "M" + name;
    return name;
}

TOctaveScriptPaths OctaveScriptPaths(const std::filesystem::path& chosen) {
    const std::string name = OctaveScriptName(chosen);
    const std::string extension = chosen.has_extension() ? chosen.extension().string() : ".m";
    // Both files share the chosen folder. "dir/my model.m" gives "dir/mymodel.m" and
    // "dir/mymodel_ODE.m".
    return {chosen.parent_path() / (name + extension), chosen.parent_path() / (name + "_ODE.m")};
}

std::vector<double> OctaveInitialValues(TConfigurationDataset& dataset) {
    const TMathematicalModel& model = dataset.Model;
    // Run conditions are prepared before any value is read.
    dataset.PrepareRunConditions();
    TEvaluationContext context;
    // Slot 0 is the time, so reactant i lives in slot i + 1 and the returned vector drops slot 0.
    context.StateValues.assign(static_cast<size_t>(model.StateCount()), 0.0);
    context.ParameterValues = model.ParameterValues;
    context.RateValues.assign(model.Reactions.size(), 0.0);
    for (int i = 0; i < model.ReactantCount; ++i) {
        const std::string text = CurrentValue(*model.Variables[i]);
        const std::string upper = ToUpperAscii(text);
        double value = 0.0;
        // NaN and infinity texts, in any letter case, start at 0.0 rather than being parsed. Any
        // other text that does not parse raises Error.
        if (upper != "NAN" && upper != "INF" && upper != "-INF") {
            auto number = ParseNumber(text);
            if (!number) throw Error("'" + text + "' is not a valid floating point value");
            value = *number;
        }
        context.StateValues[i + 1] = value;
    }
    const auto& rules = dataset.Conditions.AlgebraicRules;
    // Rules run in dependency order, and each one writes into context.StateValues, so a later rule
    // reads the value an earlier rule just set.
    for (size_t r : RuleEvaluationOrder(rules)) {
        const TAlgebraicRuleEquationData* rule = &rules[r];
        if (rule->Target < 1 || rule->Target > model.ReactantCount) continue;
        try {
            double value = EvaluateIPTerm(rule->IPTerm, context);
            // A NaN result becomes -1.0, and a magnitude below 1e-300 becomes 0.0.
            if (std::isnan(value)) value = -1.0;
            if (std::fabs(value) < 1e-300) value = 0.0;
            context.StateValues[rule->Target] = value;
        } catch (const std::exception&) {
            // An equation that cannot be evaluated keeps the previous value.
        }
    }
    return {context.StateValues.begin() + 1, context.StateValues.begin() + 1 + model.ReactantCount};
}

TOctaveScripts BuildOctaveScripts(TConfigurationDataset& dataset, const std::string& name,
                                  double endTime, int plotPoints) {
    const TMathematicalModel& model = dataset.Model;
    const int n = model.ReactantCount;
    // Called first, so the run conditions are prepared before any script text is built.
    const std::vector<double> initial = OctaveInitialValues(dataset);

    TOctaveScripts scripts;
    // k(1)..k(C): the parameter vector without slot 0 and the check model's six slots.
    const size_t parameterEnd =
        model.ParameterValues.size() >= 7 ? model.ParameterValues.size() - 6 : 1;
    scripts.Main = "global k;\n";
    scripts.Main += "k = " + Column(model.ParameterValues, 1, parameterEnd) + ";\n";
    scripts.Main += "X0 = " + Column(initial, 0, initial.size()) + ";\n";
    // linspace ends exactly at the end time; 0:step:end can stop a step short by rounding.
    scripts.Main += "[t, X] = ode23s(@" + name + "_ODE, linspace(0, " + FormatGeneral(endTime) +
                    ", " + std::to_string(static_cast<long long>(plotPoints) + 1) + "), X0);\n";
    scripts.Main += "plot(t, X);\n";

    std::vector<std::string> lines = {"function f = " + name + "_ODE(t, X)", "  global k;"};
    for (size_t j = 0; j < model.RateTerms.size(); ++j) {
        const std::string rate = "a(" + std::to_string(j + 1) + ")";
        const std::string value = Translated(model.RateTerms[j]);
        // A missing trigger counts as "1", and only then is the rate assigned without an if/else.
        const std::string trigger = j < model.TriggerTerms.size() ? model.TriggerTerms[j] : "1";
        if (trigger == "1") {
            lines.push_back("  " + rate + " = " + value + ";");
            continue;
        }
        // A conditional rate takes ElseTerms[j] when the trigger is false.
        lines.push_back("  if " + Translated(trigger));
        lines.push_back("    " + rate + " = " + value + ";");
        lines.push_back("  else");
        lines.push_back("    " + rate + " = " + Translated(model.ElseTerms[j]) + ";");
        lines.push_back("  end");
    }
    std::vector<std::string> derivatives(static_cast<size_t>(n) + 1);
    // Right-hand sides are indexed from 1 like the states. They go through MATLABReferences only,
    // not the term translator.
    for (int i = 1; i <= n && i < static_cast<int>(model.RightHandSides.size()); ++i)
        derivatives[i] = MATLABReferences(model.RightHandSides[i]) + ";";
    // An algebraically defined variable relaxes to its algebraic value.
    for (const TAlgebraicRuleEquationData& rule : dataset.Conditions.AlgebraicRules)
        if (rule.Target >= 1 && rule.Target <= n)
            derivatives[rule.Target] =
                Translated(rule.IPTerm) + " - X(" + std::to_string(rule.Target) + ");";
    for (int i = 1; i <= n; ++i)
        lines.push_back("  dX" + std::to_string(i) + "dt = " + derivatives[i]);
    std::string vector = "  f = [";
    for (int i = 1; i <= n; ++i)
        vector += "dX" + std::to_string(i) + "dt" + (i < n ? "; " : "");
    lines.push_back(vector + "];");
    lines.push_back("end");
    for (const std::string& line : lines)
        scripts.Function += line + "\n";
    return scripts;
}

TOctaveExportResult ExportOctave(TConfigurationDataset& dataset,
                                 const std::filesystem::path& chosen, double endTime,
                                 int plotPoints) {
    TOctaveExportResult result;
    if (std::string refusal = OctaveExportRefusal(dataset.Scheme); !refusal.empty()) {
        // The refusal is reported through the dataset's interaction, and no file is touched.
        dataset.UI.error(refusal);
        result.Status = OctaveExportStatus::Refused;
        return result;
    }
    // Compartments are normalized before derivation, so the model that is built reflects them.
    dataset.NormalizeCompartments();
    if (!dataset.DeriveModel()) {
        result.Status = OctaveExportStatus::NotDerived;
        return result;
    }
    const std::string name = OctaveScriptName(chosen);
    const TOctaveScriptPaths paths = OctaveScriptPaths(chosen);
    result.MainPath = paths.Main;
    result.FunctionPath = paths.Function;
    TOctaveScripts scripts;
    try {
        scripts = BuildOctaveScripts(dataset, name, endTime, plotPoints);
    } catch (const std::exception& e) {
        // The status stays at the default Failed, and the paths are already filled in.
        result.Error = e.what();
        return result;
    }
    try {
        // Both targets are checked and both texts written before either file is replaced, so
        // a refused or failing one leaves no half pair.
        TOutputFile function(result.FunctionPath), main(result.MainPath);
        function.Write(scripts.Function);
        main.Write(scripts.Main);
        function.Commit();
        main.Commit();
    } catch (const std::exception& e) {
        result.Status = OctaveExportStatus::NotWritten;
        result.Error = e.what();
        return result;
    }
    result.Status = OctaveExportStatus::Written;
    return result;
}

} // namespace kr
