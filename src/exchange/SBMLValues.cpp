// Values given by formulas: initial assignments, rules that evaluate to constants, the
// initial values of species and their conversion factors.
#include "exchange/SBMLComponents.h"

#include "platform/NumberFormat.h"

#include <algorithm>

namespace kr {

namespace {

// Nesting of initial values that refer to each other through rules.
constexpr int MaxEvaluationDepth = 50;

// Formats a number as a species' value text. A result of exactly "0" becomes "0.0", the same
// rewrite the assignment and rule paths below apply to zero, so a zero species value is stored in
// one form.
std::string ValueText(double value) {
    std::string text = FormatGeneral(value);
    return text == "0" ? "0.0" : text;
}

} // namespace

// A guard against initial values that are defined through each other.
struct ResolutionGuard {
    // resolving is the component-wide set of objects whose values are being computed at this
    // moment; key is the object this guard stands for.
    std::set<const void*>& resolving;
    const void* key;
    bool entered;
    // The insertion decides entered: true when this guard put the key in, and false when an outer
    // call is already resolving the same object, meaning its formula reached itself again. Callers
    // check entered and return a failure value instead of recursing.
    ResolutionGuard(std::set<const void*>& set, const void* k)
        : resolving(set), key(k), entered(set.insert(k).second) {}
    // Only the guard that inserted the key removes it, so an inner guard that found the key taken
    // leaves the outer call's entry in place until that call finishes.
    ~ResolutionGuard() {
        if (entered) resolving.erase(key);
    }
};

// Resolution is lazy and done at most once: an object already in resolved_, or one without an
// initial assignment, returns its stored value directly. Otherwise the assignment is evaluated
// under a guard. If that evaluation comes back to this parameter before it is marked resolved, the
// inner call gets the failure marker instead of looping.
std::string TSBMLComponents::ParameterValueText(TSBMLParameter& parameter) {
    if (!resolved_.count(&parameter))
        if (TSBMLInitialAssignment* assignment = FindInitialAssignment(parameter.Id)) {
            ResolutionGuard guard(resolving_, &parameter);
            if (!guard.entered) return FormulaFailureMarker();
            ResolveParameterAssignment(parameter, *assignment);
        }
    return parameter.Value;
}

// Follows the same lazy pattern with a number in place of text: a cycle through the compartment's
// size yields FormulaFailureValue, and a compartment without an initial assignment keeps the size
// it was read with.
double TSBMLComponents::CompartmentSize(TSBMLCompartment& compartment) {
    if (!resolved_.count(&compartment))
        if (TSBMLInitialAssignment* assignment = FindInitialAssignment(compartment.Id)) {
            ResolutionGuard guard(resolving_, &compartment);
            if (!guard.entered) return FormulaFailureValue;
            ResolveCompartmentAssignment(compartment, *assignment);
        }
    return compartment.Size;
}

std::string TSBMLComponents::SpeciesValueText(TSBMLSpecies& species) {
    // Unlike parameters and compartments, every species passes through here. A species without an
    // initial assignment still needs its value computed from its amount, its concentration and its
    // compartment, so the guard covers both branches.
    if (!resolved_.count(&species)) {
        ResolutionGuard guard(resolving_, &species);
        if (!guard.entered) return FormulaFailureMarker();
        if (TSBMLInitialAssignment* assignment = FindInitialAssignment(species.Id))
            ResolveSpeciesAssignment(species, *assignment);
        else
            ComputeSpeciesValue(species);
    }
    return species.Value;
}

std::string TSBMLComponents::RuleInitialValue(TSBMLRule& rule, int depth) {
    // The depth limit stops long chains of rules that read other rules, which the per-rule guard
    // cannot catch because each link is a different rule object. Beyond 50 nested readings the
    // result is the failure marker.
    if (depth > MaxEvaluationDepth) return FormulaFailureMarker();
    ResolutionGuard guard(resolving_, &rule);
    if (!guard.entered) return FormulaFailureMarker();
    // The rule's formula read as an initial assignment: every identifier at its initial value.
    TSBMLInitialAssignment reading(*this);
    // The depth is handed to the temporary reading so that the nesting count travels with the
    // evaluation.
    reading.Depth = depth;
    reading.Name = rule.Variable;
    reading.SetMath(rule.Math());
    return reading.EvaluateMath();
}

void TSBMLComponents::ResolveParameterAssignment(TSBMLParameter& parameter,
                                                 TSBMLInitialAssignment& assignment) {
    // The value is evaluated before the parameter is marked resolved. During the evaluation the
    // parameter therefore still counts as unresolved, and only the guard held by the caller stops
    // a self-reference.
    std::string value = assignment.EvaluateMath();
    resolved_.insert(&parameter);
    const std::string lead = "The global kinetic parameter [" + parameter.Name +
                             "] is calculated by the initial assignment. ";
    // A failure marker goes to Refuse with IncorrectValue. The evaluator's non-finite texts INF,
    // -INF and NAN are stored as the value and only explained in the note.
    if (value == FormulaFailureMarker())
        Refuse("Error: " + lead + "However, the value is an incorrect value.",
               SBMLErrors::IncorrectValue);
    parameter.Value = value;
    if (value == "INF")
        Information.Note(lead + "However, the value is infinity.");
    else if (value == "-INF")
        Information.Note(lead + "However, the value is -infinity.");
    else if (value == "NAN")
        Information.Note(lead + "However, the value is not a number.");
    else
        Information.Note(lead + "The value is set to " + value + ".");
}

void TSBMLComponents::ResolveCompartmentAssignment(TSBMLCompartment& compartment,
                                                   TSBMLInitialAssignment& assignment) {
    std::string value = assignment.EvaluateMath();
    resolved_.insert(&compartment);
    auto size = ParseNumber(value);
    const std::string lead = "The size of the compartment [" + compartment.Name +
                             "] is calculated by the initial assignment. ";
    // The size must parse as a number and be strictly positive, and the negated comparison also
    // rejects NaN. For example "0.5" is stored, while "0", "-2", "NAN" or text that does not parse
    // go to Refuse.
    if (!size || !(*size > 0.0))
        Refuse("Error: " + lead + "However, the value is an incorrect value.",
               SBMLErrors::IncorrectValue);
    compartment.Size = *size;
    Information.Note(lead + "The value is set to " + value + ".");
}

// The value of a species given by an initial assignment is in the species' own quantity:
// a concentration unless it has only substance units or lives in a compartment without
// dimensions.
void TSBMLComponents::ResolveSpeciesAssignment(TSBMLSpecies& species,
                                               TSBMLInitialAssignment& assignment) {
    TSBMLCompartment* compartment = FindCompartment(species.Compartment);
    // Whether the value is a concentration is decided before evaluating, from the species' flags
    // and its compartment. A missing compartment, or one with zero spatial dimensions, makes it an
    // amount, and the choice also picks the wording of the note.
    species.IsConcentration =
        !species.HasOnlySubstanceUnits && compartment && compartment->SpatialDimensions > 0.0;
    std::string value = assignment.EvaluateMath();
    resolved_.insert(&species);
    const std::string lead =
        std::string(species.IsConcentration ? "The initial concentration of the species ["
                                            : "The initial amount of the species [") +
        species.Name + "] is calculated by the initial assignment. ";
    if (value == FormulaFailureMarker())
        Refuse("Error: " + lead + "However, the value is an incorrect value.",
               SBMLErrors::IncorrectValue);
    // Zero is stored as "0.0" while the note repeats the evaluated text unchanged. The conversion
    // factor is computed only once the value is in place.
    species.Value = value == "0" ? "0.0" : value;
    Information.Note(lead + "The value is set to " + value + ".");
    ComputeConversionFactor(species);
}

// The initial value of a species as its symbol holds it. Amounts of species measured in
// concentrations are divided by the compartment size, whatever unit names they use: the
// import treats every quantity as a plain number.
void TSBMLComponents::ComputeSpeciesValue(TSBMLSpecies& species) {
    // Marking the species resolved first means a later SpeciesValueText call for it, for example
    // during the compartment size evaluation, returns its current value instead of computing it
    // again.
    resolved_.insert(&species);
    TSBMLCompartment* compartment = FindCompartment(species.Compartment);
    // Without a compartment the size is taken as 1 and the species counts as non-spatial, so its
    // amount stays as given.
    double size = compartment ? CompartmentSize(*compartment) : 1.0;
    bool spatial = compartment && compartment->SpatialDimensions > 0.0;
    species.IsConcentration = !species.HasOnlySubstanceUnits && spatial;
    // When no initial amount is given, the concentration is used, or 0 when neither is given. A
    // species with only substance units in a spatial compartment turns its concentration into an
    // amount: concentration 3 in a compartment of size 2 becomes 6.
    if (!IsGiven(species.InitialAmount)) {
        double concentration =
            IsGiven(species.InitialConcentration) ? species.InitialConcentration : 0.0;
        species.Value = ValueText(concentration);
        if (species.HasOnlySubstanceUnits && spatial && IsGiven(species.InitialConcentration)) {
            species.Value = ValueText(concentration * size);
            Information.Note("The initial concentration of the species [" + species.Name +
                             "] is recalculated by the size of the compartment [" +
                             species.Compartment + "]. The value is set to " + species.Value + ".");
        }
    } else {
        species.Value = ValueText(species.InitialAmount);
        // A given amount of a concentration species is divided by the size, so amount 2 in size 4
        // gives 0.5. A size of exactly 1 leaves the formatted amount and adds no note.
        if (species.IsConcentration && size != 1.0) {
            species.Value = ValueText(species.InitialAmount / size);
            Information.Note("The initial concentration of the species [" + species.Name +
                             "] is calculated by the initial amount and the size of the "
                             "compartment [" +
                             species.Compartment + "]. The value is set to " + species.Value + ".");
        }
    }
    ComputeConversionFactor(species);
}

void TSBMLComponents::ComputeConversionFactor(TSBMLSpecies& species) {
    // The species' own factor wins. The model-wide factor applies only when it names a known
    // parameter, so a model factor naming nothing is ignored. A species factor that is neither a
    // positive number nor a parameter goes to Refuse.
    std::string factor = species.ConversionFactor;
    if (factor.empty() && Model && !Model->ConversionFactor.empty() &&
        FindParameter(Model->ConversionFactor))
        factor = Model->ConversionFactor;
    if (factor.empty()) return;
    std::string value;
    // A positive numeric literal is kept exactly as written. Any other text, including "0" or a
    // negative literal, is looked up as a parameter whose resolved value must parse to a positive
    // number. That value is rewritten through FormatGeneral rather than kept as its source text.
    if (auto number = ParseNumber(factor); number && *number > 0.0) {
        value = factor;
    } else {
        TSBMLParameter* parameter = FindParameter(factor);
        std::optional<double> v;
        if (parameter) v = ParseNumber(ParameterValueText(*parameter));
        if (!parameter || !v || !(*v > 0.0))
            Refuse("Error: The coversion factor of the species [" + species.Name +
                       "] is an incorrect value.",
                   SBMLErrors::IncorrectValue);
        value = FormatGeneral(*v);
    }
    species.ConversionValue = value;
    Information.Note("The coversion factor of the species [" + species.Name + "] is set to " +
                     value + ".");
}

void TSBMLComponents::ResolveValues() {
    // Each lazy function skips objects already resolved, so an object reached earlier through
    // another object's formula is not evaluated twice, and the order only decides which call
    // triggers each evaluation.
    for (const auto& p : Parameters)
        if (FindInitialAssignment(p->Id)) ParameterValueText(*p);
    for (const auto& c : Compartments)
        if (FindInitialAssignment(c->Id)) CompartmentSize(*c);
    for (const auto& s : Species)
        SpeciesValueText(*s);
    // An initial assignment may target a parameter, a compartment, a species or a species
    // reference id; any other symbol goes to Refuse. Rules come last, because they read the values
    // settled above.
    for (const auto& a : InitialAssignments)
        if (!FindParameter(a->Symbol) && !FindCompartment(a->Symbol) && !FindSpecies(a->Symbol) &&
            !speciesReferenceIds_.count(a->Symbol))
            Refuse("Error: The symbol [" + a->Symbol +
                       "] of the initial assignment is not defined.",
                   SBMLErrors::IncorrectValue);
    ResolveRules();
    ConvertRules();
}

// Rules whose formulas are constants give values; the others are linked and
// drawn as rule symbols.
void TSBMLComponents::ResolveRules() {
    // Evaluation runs with the use switched to Evaluation and the referenced identifiers cleared
    // first, so the set reflects only this run. Afterwards the use is set back to Classification,
    // and the result is kept on the rule as Value with Evaluated set.
    auto evaluate = [&](TSBMLRule& rule) {
        rule.Use = SBMLFormulaUse::Evaluation;
        rule.ReferencedIdentifiers.clear();
        std::string value = rule.EvaluateMath();
        rule.Use = SBMLFormulaUse::Classification;
        rule.Evaluated = true;
        rule.Value = value;
        return value;
    };
    for (const auto& p : Parameters) {
        TSBMLRule* rule = p->Rule;
        if (!rule) continue;
        const std::string lead = "The global kinetic parameter [" + p->Name + "]";
        // A rate rule is always linked. The note shows the parameter's value, or 1.0 when it has
        // none, without changing the value itself.
        if (rule->Kind == SBMLRuleKind::Rate) {
            rule->Linked = true;
            Information.Note(lead +
                             " is calculated dynamically by the rate rule. The initial "
                             "value is set to " +
                             (p->Value.empty() ? std::string("1.0") : p->Value) + ".");
            continue;
        }
        std::string value = evaluate(*rule);
        // Only a constant parameter whose rule gives a finite number takes the value. A
        // non-constant parameter stays linked even when its rule evaluates cleanly.
        if (p->Constant && value != FormulaFailureMarker() && !IsNonFiniteText(value)) {
            p->Value = value;
            Information.Note(lead + " is calculated by the assignment rule. The value is set to " +
                             value + ".");
        } else {
            rule->Linked = true;
            Information.Note(lead + " is calculated dynamically by the assignment rule.");
        }
    }
    for (const auto& c : Compartments) {
        TSBMLRule* rule = c->Rule;
        if (!rule) continue;
        const std::string lead = "The size of the compartment [" + c->Name + "]";
        if (rule->Kind == SBMLRuleKind::Rate) {
            rule->Linked = true;
            Information.Note(lead +
                             " is calculated dynamically by the rate rule. The initial "
                             "value is set to " +
                             FormatGeneral(c->Size) + ".");
            continue;
        }
        std::string value = evaluate(*rule);
        auto size = ParseNumber(value);
        // A compartment is folded to a constant only when it is constant and its rule gives a
        // positive size; otherwise the rule stays linked.
        if (c->Constant && size && *size > 0.0) {
            c->Size = *size;
            Information.Note(lead + " is calculated by the assignment rule. The value is set to " +
                             value + ".");
        } else {
            rule->Linked = true;
            Information.Note(lead + " is calculated dynamically by the assignment rule.");
        }
    }
    for (const auto& s : Species) {
        TSBMLRule* rule = s->Rule;
        if (!rule) continue;
        // Species rate rules are linked without a note.
        if (rule->Kind == SBMLRuleKind::Rate) {
            rule->Linked = true;
            continue;
        }
        std::string value = evaluate(*rule);
        // Species need no constant flag: any rule result that parses as a number replaces the
        // initial value, with "0" stored as "0.0".
        if (value != FormulaFailureMarker() && ParseNumber(value)) {
            s->Value = value == "0" ? "0.0" : value;
            Information.Note(
                "The initial concentration of the species [" + s->Name + "] is" + s->Name +
                " is calculated by the assignment rule. The value is set to " + value + ".");
        } else {
            rule->Linked = true;
        }
    }
}

// Every rule's formula in the stored form; algebraic rules are only reported.
void TSBMLComponents::ConvertRules() {
    for (const auto& rule : Rules) {
        // RuleIndex counts the rules as they are converted, 1 for the first, and is reset to 0
        // once the loop ends.
        ++RuleIndex;
        // The modifiers are cleared and the use is set to Classification, so that Convert collects
        // a fresh list of modifier names rather than evaluating.
        rule->Modifiers.clear();
        rule->Use = SBMLFormulaUse::Classification;
        rule->Formula = Convert(*rule, rule->Math());
        // Algebraic rules keep their converted formula but skip the modifier filtering, and the
        // ordering below does not include them.
        if (rule->Kind == SBMLRuleKind::Algebraic) {
            ReportAlgebraicRule(*rule);
            continue;
        }
        // Names met only inside function bodies (bound variables) are not read from symbols.
        std::erase_if(rule->Modifiers,
                      [&](const std::string& m) { return !rule->ReferencedIdentifiers.count(m); });
    }
    RuleIndex = 0;
    OrderAssignmentRules();
}

// Assignment rules are evaluated highest priority first. A rule that reads the variable of
// another rule comes after it, so that a chain of rules gives its values in one pass; rules
// that do not depend on each other keep their document order.
void TSBMLComponents::OrderAssignmentRules() {
    // Only assignment rules take part, and their priorities count down from the number of them to
    // 1. Example: in document order, rule A reads y and rule B assigns y. B is the first rule that
    // reads no pending rule's variable, so it gets priority 2. A then gets 1, so B is evaluated
    // first.
    std::vector<TSBMLRule*> pending;
    for (const auto& rule : Rules)
        if (rule->Kind == SBMLRuleKind::Assignment) pending.push_back(rule.get());
    int next = static_cast<int>(pending.size());
    while (!pending.empty()) {
        auto ready = std::find_if(pending.begin(), pending.end(), [&](const TSBMLRule* rule) {
            // A rule is ready when no other pending rule's variable is among its referenced
            // identifiers. A rule that reads its own variable can still be ready, since it is
            // compared only with the others.
            return std::none_of(pending.begin(), pending.end(), [&](const TSBMLRule* other) {
                return other != rule && rule->ReferencedIdentifiers.count(other->Variable);
            });
        });
        // A cycle: the rest keeps document order.
        if (ready == pending.end()) ready = pending.begin();
        (*ready)->Priority = next--;
        pending.erase(ready);
    }
}

void TSBMLComponents::ReportAlgebraicRule(TSBMLRule& rule) {
    Information.Warning("The SBML document contains the algebraic rules. The algebraic rules "
                        "must be added  manually.");
    Information.Warning("Algebraic rule: 0 = " + ReplaceInternalOperators(rule.Formula));
    // For each identifier the rule reads, the warnings list parameter values, and for a
    // compartment with a positive size, the initial amount of each species in it. This lets the
    // rule be rebuilt by hand from the warnings.
    for (const std::string& id : rule.ReferencedIdentifiers) {
        if (TSBMLParameter* p = FindParameter(id))
            Information.Warning("Value: " + p->Id + " = " + p->Value);
        if (TSBMLCompartment* c = FindCompartment(id); c && c->Size > 0.0) {
            Information.Warning("The size of the compartment [" + c->Id +
                                "] is defined by the algebraic rule. The initial concentration "
                                "must be recalculate manually.");
            for (const auto& s : Species)
                if (s->Compartment == c->Id)
                    Information.Warning(
                        "The initial amount of [" + s->Name + "] = " +
                        FormatGeneral(IsGiven(s->InitialAmount) ? s->InitialAmount : 0.0) + ".");
        }
    }
}

void TSBMLComponents::CheckModifierCount(size_t count) {
    // Collecting a 27th distinct modifier goes to Refuse with UnsupportedFunction.
    if (count > 26)
        Refuse("Error: WinKINO-RAX does not support that the number of the modifier is greater "
               "than 26.",
               SBMLErrors::UnsupportedFunction);
}

// Rules, events and event assignments: constants are written as values outside the mode
// that draws every parameter; whatever is read from a symbol becomes a modifier.
std::string TSBMLComponents::ClassifyIdentifier(const std::string& id, const Place& place,
                                                std::vector<std::string>& modifiers) {
    // Each identifier enters the modifier list once. The count is checked only when a new name is
    // added, so repeated use of the same name never counts twice.
    auto modifier = [&]() {
        if (std::find(modifiers.begin(), modifiers.end(), id) == modifiers.end()) {
            modifiers.push_back(id);
            CheckModifierCount(modifiers.size());
        }
        return id;
    };
    // In AllParameters mode, every drawn compartment and every parameter is read from its symbol;
    // in other modes, only the non-constant ones are.
    const bool all = Mode == SBMLParameterMode::AllParameters;
    if (TSBMLCompartment* c = FindCompartment(id)) {
        // The compartment that is not drawn has nothing to be read from.
        if (c->HasSymbol && (all || !c->Constant)) return modifier();
        // A folded size of exactly 1 is substituted without a conversion note.
        std::string size = FormatGeneral(c->Size);
        if (c->Size != 1.0)
            Information.Conversion("The size of the compartment [" + id + place.Where +
                                   "] is evaluated and converted to the constant value " + size +
                                   ".");
        return size;
    }
    if (TSBMLParameter* p = FindParameter(id)) {
        if (all || !p->Constant) return modifier();
        // A constant parameter without value text cannot be substituted, so it goes to Refuse.
        if (p->Value.empty())
            Refuse(place.ParameterLead + id + place.Where + "] must be a constant for WinKINO-RAX.",
                   SBMLErrors::UnsupportedFunctions);
        Information.Conversion("The global kinetic parameter [" + id + place.Where +
                               "] is evaluated and converted to the constant value " + p->Value +
                               ".");
        auto v = ParseNumber(p->Value);
        // A negative value is wrapped in parentheses so that it can follow any operator: with
        // value -2, "a-k" becomes "a-(-2)" instead of "a--2".
        return v && *v < 0.0 ? "(" + p->Value + ")" : p->Value;
    }
    // Bound variables of function bodies never come here (the converter keeps them as
    // placeholders), so a name equal to one is a model quantity like any other.
    return modifier();
}

} // namespace kr
