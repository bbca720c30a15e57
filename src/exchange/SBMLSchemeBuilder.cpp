/*
 * Converts parsed SBML components into symbols on one layer of a reaction scheme. Species, drawn
 * compartments and parameters become reactant symbols first, and are indexed by SBML id in
 * symbols_. Reactions, rules and event assignments are then linked to those symbols, through
 * shortcut copies when a stoichiometry is not 1. Build runs the stages in a fixed order, then
 * places every symbol on a grid and makes the names unique. Errors go through components_.Refuse,
 * and warnings and conversion notes go to the information log held in info_.
 */
#include "exchange/SBMLSchemeBuilder.h"

#include <cstdint>

#include "expression/RandomGenerator.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <set>

namespace kr {

namespace {

// An imported value keeps its sign: a negative one is marked as allowed, so that the
// scheme saves and loads again.
TKineticVariable ImportedValue(const std::string& name, const std::string& value) {
    // A value that does not parse as a number gives nullopt, so the flag stays false; "-0.5" sets
    // it, "0" and "1e-3" do not.
    std::optional<double> number = ParseNumber(value);
    return {name, value, number && *number < 0.0};
}

// Fill colours by symbol kind: mass action steps, equation steps and rate rules, recognised
// Michaelis-Menten steps, assignment rules as algebraic equations, and events together with
// piecewise assignment rules.
constexpr Colour MaroonColour = 0x800000;
constexpr Colour SkyBlueColour = 0xA6CAF0;
constexpr Colour OrangeColour = 0xFFA500;
constexpr Colour GrayColour = 0x808080;
constexpr Colour EventColour = 0xB886FB;

// The coefficient text that a shortcut stores; a coefficient of 1 never reaches here because Link
// returns the species symbol itself.
std::string CoefficientText(double value) {
    return FormatGeneral(value);
}

// Case-insensitive substring test, so it also matches any identifier that merely contains those
// letters, such as "lifetime".
bool MentionsTime(const std::string& text) {
    return ToUpperAscii(text).find("TIME") != std::string::npos;
}

// Linear search keeps the first-seen order and drops repeats; used to merge modifier lists without
// connecting one id twice.
void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

} // namespace

// Only references are stored, so the components, the scheme and the layer must outlive the
// builder; info_ is the information log of the same components.
TSBMLSchemeBuilder::TSBMLSchemeBuilder(TSBMLComponents& components, TReactionScheme& scheme,
                                       TLayer& layer)
    : components_(components), info_(components.Information), scheme_(scheme), layer_(layer) {}

// The reference is taken before the move: the unique_ptr hands its heap object to the layer's
// vector, so the returned reference, and the pointers kept in symbols_, stay valid when the vector
// grows.
template <class T> T& TSBMLSchemeBuilder::AddReactant(std::unique_ptr<T> symbol) {
    T& added = *symbol;
    layer_.Reactants.push_back(std::move(symbol));
    added.LayerName = layer_.Name;
    return added;
}

// Same ownership rule as AddReactant, for reaction symbols on the layer's reaction list.
template <class T> T& TSBMLSchemeBuilder::AddReaction(std::unique_ptr<T> symbol) {
    T& added = *symbol;
    layer_.Reactions.push_back(std::move(symbol));
    added.LayerName = layer_.Name;
    return added;
}

// Null for an id without a symbol, e.g. a compartment with HasSymbol false or any parameter in
// Incorporate mode.
TReactant* TSBMLSchemeBuilder::SymbolOf(const std::string& id) const {
    auto it = symbols_.find(id);
    return it == symbols_.end() ? nullptr : it->second;
}

// The order matters: all reactant symbols must be in symbols_ before reactions, rules and events
// look up ids through SymbolOf and Link. Layout runs after every symbol exists, renaming runs
// after layout, and the used globals are recomputed last. The no-species check runs only after the
// parameter stage.
void TSBMLSchemeBuilder::Build() {
    AddSpecies();
    AddCompartments();
    AddParameters();
    if (components_.Species.empty())
        components_.Refuse("Error: The SBML document contains no species.", SBMLErrors::NoSpecies);
    for (const auto& reaction : components_.Reactions)
        AddReaction(*reaction);
    for (const auto& rule : components_.Rules)
        if (rule->Kind != SBMLRuleKind::Algebraic && rule->Linked) AddRule(*rule);
    for (const auto& event : components_.Events)
        for (const auto& assignment : event->Assignments)
            AddEvent(*event, *assignment);
    LayOut();
    Rename();
    scheme_.RecomputeUsedGlobals();
}

// One reactant per species, holding the species' own quantity.
void TSBMLSchemeBuilder::AddSpecies() {
    for (const auto& s : components_.Species) {
        // A species with boundaryCondition or constant set becomes a "Pool", every other species a
        // "Variable".
        auto symbol = std::make_unique<TReactant>("Reactant");
        symbol->FillColour = ReactantTypeColour("Reactant");
        symbol->SymbolName = s->Id;
        symbol->AlternativeName = s->Name;
        // The quantity is always the first local parameter, which Link copies into shortcuts; its
        // name records whether the SBML value was a concentration or an amount.
        symbol->LocalParameters = {
            ImportedValue(s->IsConcentration ? "Concentration" : "Amount", s->Value),
            {"Coefficient", "1"}};
        symbol->ReactantType = s->BoundaryCondition || s->Constant ? "Pool" : "Variable";
        symbol->Compartment = s->Compartment;
        symbol->HasOnlySubstanceUnits = s->HasOnlySubstanceUnits;
        symbol->BoundaryCondition = s->BoundaryCondition;
        symbol->Constant = s->Constant;
        symbol->RateMultiplier = s->ConversionValue;
        // Dimensions are copied only when the species' compartment is found; otherwise the symbol
        // keeps its default.
        if (TSBMLCompartment* c = components_.FindCompartment(s->Compartment))
            symbol->SpatialDimensions = c->SpatialDimensions;
        symbols_[s->Id] = &AddReactant(std::move(symbol));
    }
}

// One compartment symbol per compartment that is drawn.
void TSBMLSchemeBuilder::AddCompartments() {
    for (const auto& c : components_.Compartments) {
        // Compartments without a symbol stay out of symbols_, so rules or events that target them
        // are refused.
        if (!c->HasSymbol) continue;
        auto symbol = std::make_unique<TReactant>("Compartment");
        symbol->FillColour = ReactantTypeColour("Compartment");
        symbol->SymbolName = c->Id;
        symbol->AlternativeName = c->Name;
        symbol->LocalParameters = {{"Size", FormatGeneral(c->Size)}, {"Coefficient", "1"}};
        symbol->SpatialDimensions = c->SpatialDimensions;
        symbol->Constant = c->Constant;
        symbols_[c->Id] = &AddReactant(std::move(symbol));
    }
}

// Parameters drawn as symbols by mode.
void TSBMLSchemeBuilder::AddParameters() {
    // Incorporate mode draws no parameter; their values are folded into the equations instead.
    // NonConstantParameters draws only parameters that are non-constant or set by a rule, and
    // every other mode draws all of them.
    if (components_.Mode == SBMLParameterMode::Incorporate) return;
    for (const auto& p : components_.Parameters) {
        if (components_.Mode == SBMLParameterMode::NonConstantParameters && p->Constant && !p->Rule)
            continue;
        auto symbol = std::make_unique<TReactant>("Parameter");
        symbol->FillColour = ReactantTypeColour("Parameter");
        symbol->SymbolName = p->Id;
        symbol->AlternativeName = p->Name;
        // An empty value falls back to "1.0".
        symbol->LocalParameters = {ImportedValue("Value", p->Value.empty() ? "1.0" : p->Value),
                                   {"Coefficient", "1"}};
        symbol->Constant = p->Constant;
        symbols_[p->Id] = &AddReactant(std::move(symbol));
    }
}

// Gives the symbol that carries a species with the given coefficient. For 1.0 it is the species
// symbol itself. Otherwise a new shortcut points at that symbol, copies its quantity and type, and
// stores the coefficient, e.g. stoichiometry 2 gives a shortcut whose Coefficient is
// CoefficientText(2.0). Each call with a coefficient other than 1 adds another shortcut.
TReactant& TSBMLSchemeBuilder::Link(const std::string& species, double coefficient) {
    TReactant& target = *SymbolOf(species);
    if (coefficient == 1.0) return target;
    auto shortcut = std::make_unique<TShortcut>("Shortcut");
    shortcut->SymbolName = target.SymbolName;
    shortcut->AlternativeName = target.AlternativeName;
    shortcut->Target = &target;
    shortcut->TargetReactantSymbolType = target.SymbolType;
    shortcut->FillColour = ReactantTypeColour(target.SymbolType);
    shortcut->LocalParameters = {target.LocalParameters[0],
                                 {"Coefficient", CoefficientText(coefficient)}};
    shortcut->ReactantType = target.ReactantType;
    shortcut->Compartment = target.Compartment;
    shortcut->HasOnlySubstanceUnits = target.HasOnlySubstanceUnits;
    ++scheme_.ShortcutCounter;
    return AddReactant(std::move(shortcut));
}

// Only warns; the product is still connected and keeps its Pool type.
void TSBMLSchemeBuilder::WarnPoolProduct(const std::string& species, const std::string& reaction) {
    TReactant* symbol = SymbolOf(species);
    if (symbol && symbol->ReactantType == "Pool")
        info_.Warning("The species [" + species + "] is one of the products of [" + reaction +
                      "]. Its boundaryCondition, however, is set to true.");
}

// Each id must already have a symbol; a missing one is reported through Refuse, with a different
// message in Incorporate mode. The count is checked once for the whole list before any lookup.
void TSBMLSchemeBuilder::ConnectModifiers(TMathematicalEquation& step,
                                          const std::vector<std::string>& ids,
                                          const std::string& place) {
    components_.CheckModifierCount(ids.size());
    for (const std::string& id : ids) {
        TReactant* symbol = SymbolOf(id);
        if (!symbol) {
            if (components_.Mode == SBMLParameterMode::Incorporate)
                components_.Refuse("Error: The non-constant parameter [" + id +
                                       "] cannot be incorporate into the mathematical equation "
                                       "of " +
                                       place + "].",
                                   SBMLErrors::CannotIncorporate);
            components_.Refuse("Error: WinKINO-RAX does not support that " +
                                   std::string(place.rfind("the rule", 0) == 0 ? "th" : "the") +
                                   " flux [" + id +
                                   "] includes into the mathematical equation of " + place + "].",
                               SBMLErrors::CannotIncorporate);
        }
        // Modifiers are appended in list order, which is the order of names.Modifiers that
        // SlotFormula receives.
        step.ModifierSlots.push_back({symbol, "UserDefined"});
    }
}

// Any Error thrown while encoding the equations is turned into a CannotParse refusal naming the
// step.
void TSBMLSchemeBuilder::Encode(TMathematicalEquation& step) {
    try {
        EncodeEquations(step);
    } catch (const Error&) {
        components_.Refuse("Error: WinKINO-RAX cannot parse the mathematical equation of [" +
                               step.SymbolName + "].",
                           SBMLErrors::CannotParse);
    }
}

// Dispatches on the MassAction flag that was set on the reaction before the build.
void TSBMLSchemeBuilder::AddReaction(TSBMLReaction& reaction) {
    if (reaction.MassAction)
        AddMassAction(reaction);
    else
        AddEquationStep(reaction);
}

// A species set by an assignment rule is a boundary species: reactions do not change it, so
// it is not connected as a product (its rule is the only symbol defining it).
bool TSBMLSchemeBuilder::DefinedByAssignmentRule(const std::string& species) const {
    const TSBMLSpecies* s = components_.FindSpecies(species);
    return s && s->Rule && s->Rule->ElementName == "assignmentRule";
}

void TSBMLSchemeBuilder::AddMassAction(TSBMLReaction& r) {
    auto step = std::make_unique<TMassAction>("Mass Action");
    step->FillColour = MaroonColour;
    step->SymbolName = r.Name;
    // Each substrate keeps its full stoichiometry as its coefficient.
    for (const TSBMLReactionSpecies& reactant : r.Reactants)
        step->Substrates.push_back(&Link(reactant.Species, reactant.Stoichiometry));
    // Products use net stoichiometry. For A + B -> 2 A, product A gets 2 - 1 = 1 and links to the
    // species itself. For A + E -> B + E, product E nets 0 and is skipped as a catalyst. A
    // negative net value is refused.
    for (const TSBMLReactionSpecies& product : r.Products) {
        double coefficient = product.Stoichiometry;
        for (const TSBMLReactionSpecies& reactant : r.Reactants)
            if (reactant.Species == product.Species) coefficient -= reactant.Stoichiometry;
        if (coefficient < 0.0)
            components_.Refuse("Error: The stoichiometric coefficient of the product [" +
                                   product.Species + "] for the reaction [" + r.Name +
                                   "] is an incorrect value.",
                               SBMLErrors::IncorrectStoichiometry);
        if (coefficient == 0.0 || DefinedByAssignmentRule(product.Species)) continue;
        step->Products.push_back(&Link(product.Species, coefficient));
        WarnPoolProduct(product.Species, r.Name);
    }
    // A local parameter of the reaction takes precedence over a global parameter with the same id.
    const TSBMLParameter* local = r.Local(r.RateConstant);
    std::string value =
        local ? local->Value
              : components_.ParameterValueText(*components_.FindParameter(r.RateConstant));
    step->LocalParameters = {ImportedValue("Rate Constant", value)};
    ++scheme_.MassActionCounter;
    AddReaction(std::move(step));
    info_.Conversion("WinKINO-RAX receives sufficient recognition that the reaction [" + r.Name +
                     "] is Mass Action. The kinetic parameter [" + r.RateConstant +
                     "] is replaced to the rate constant.");
    info_.Conversion("Original mathematical equation: " + ReplaceInternalOperators(r.Formula));
}

void TSBMLSchemeBuilder::AddEquationStep(TSBMLReaction& r) {
    // In this constructor the reaction id is passed where the others pass a symbol type name.
    auto owned = std::make_unique<TMathematicalEquation>(r.Id);
    TMathematicalEquation& step = *owned;
    step.Kind = EquationKind::ReactionStep;
    step.FillColour = SkyBlueColour;
    step.SymbolName = r.Name;

    TSBMLFormulaNames names;
    for (const TSBMLReactionSpecies& reactant : r.Reactants) {
        step.SubstrateSlots.push_back(&Link(reactant.Species, reactant.Stoichiometry));
        names.Substrates.push_back(reactant.Species);
    }
    // Modifiers are connected after the substrates and before the products.
    ConnectModifiers(step, r.ModifierNames, "the reaction [" + r.Name);
    names.Modifiers = r.ModifierNames;
    for (const TSBMLReactionSpecies& product : r.Products) {
        // Products set by an assignment rule are skipped here, as in mass action, but with full
        // stoichiometry and no netting.
        if (DefinedByAssignmentRule(product.Species)) continue;
        step.Products.push_back(&Link(product.Species, product.Stoichiometry));
        WarnPoolProduct(product.Species, r.Name);
    }
    for (const auto& local : r.LocalParameters) {
        // Locals with an empty value get "1.0"; the third field is set to true for every
        // kinetic-law local.
        step.LocalParameters.push_back(
            {local->Id, local->Value.empty() ? "1.0" : local->Value, true});
        names.Locals.push_back(local->Id);
    }

    std::string formula = r.Formula;
    // Folding runs before the piecewise split, so the rule formulas it inserts take part in the
    // condition and value checks below.
    if (components_.Mode == SBMLParameterMode::Incorporate) FoldRules(r, step, formula, names);
    // A piecewise law becomes a biochemical switch with value, trigger and optional else
    // equations; otherwise Michaelis-Menten recognition is tried, and the plain formula is used
    // only when it fails.
    if (auto parts = SplitPiecewise(formula)) {
        step.BiochemicalSwitch = true;
        step.MathematicalEquation = SlotFormula(parts->Value, names, step.SymbolName, components_);
        step.TriggerEquation = SlotFormula(parts->Condition, names, step.SymbolName, components_);
        if (!parts->Otherwise.empty())
            step.ElseEquation = SlotFormula(parts->Otherwise, names, step.SymbolName, components_);
    } else if (!MakeMichaelisMenten(r, step, formula)) {
        step.MathematicalEquation = SlotFormula(formula, names, step.SymbolName, components_);
    }
    Encode(step);
    ++scheme_.EquationCounter;
    AddReaction(std::move(owned));
}

// Rule variables copied into a kinetic law as "G_" locals are replaced by their formulas.
void TSBMLSchemeBuilder::FoldRules(TSBMLReaction& r, TMathematicalEquation& step,
                                   std::string& formula, TSBMLFormulaNames& names) {
    // Only "G_" locals that are still present are folded, so each rule is folded into a given step
    // at most once.
    for (const auto& rule : components_.Rules) {
        if (rule->Kind == SBMLRuleKind::Algebraic) continue;
        const std::string local = "G_" + rule->Variable;
        auto it = std::find_if(step.LocalParameters.begin(), step.LocalParameters.end(),
                               [&](const TKineticVariable& v) { return v.Name == local; });
        if (it == step.LocalParameters.end()) continue;
        // An assignment rule's formula is inserted with spaces around it. A rate rule is inserted
        // as an initial value plus linear growth: with value "2" and formula "k" the word G_p
        // becomes "(2+k*Time)", and without a value it becomes "(k*Time)".
        std::string replacement = " " + rule->Formula + " ";
        if (rule->Kind == SBMLRuleKind::Rate) {
            TSBMLParameter* p = components_.FindParameter(rule->Variable);
            replacement = p && !p->Value.empty() ? "(" + p->Value + "+" + rule->Formula + "*Time)"
                                                 : "(" + rule->Formula + "*Time)";
        }
        formula = ReplaceWord(formula, local, replacement);
        step.LocalParameters.erase(it);
        std::erase(names.Locals, local);
        // The rule's modifiers that are neither substrates nor modifiers of the step are connected
        // as new modifiers, so the inserted formula can reach them.
        std::vector<std::string> added;
        for (const std::string& id : rule->Modifiers)
            if (std::find(names.Substrates.begin(), names.Substrates.end(), id) ==
                    names.Substrates.end() &&
                std::find(names.Modifiers.begin(), names.Modifiers.end(), id) ==
                    names.Modifiers.end())
                added.push_back(id);
        ConnectModifiers(step, added, "the reaction [" + r.Name);
        names.Modifiers.insert(names.Modifiers.end(), added.begin(), added.end());
        info_.Conversion("The global kinetic parameter [" + rule->Variable +
                         "] is calculated by the rule definition, which is incorporated into "
                         "the mathematical equation of [" +
                         step.SymbolName + "].");
    }
}

// Recognises v1 * v2 * S / (K + S) by evaluating the law at random values: the step
// becomes the library's "Michaelis-Menten".
bool TSBMLSchemeBuilder::MakeMichaelisMenten(TSBMLReaction& r, TMathematicalEquation& step,
                                             const std::string& formula) {
    // Recognition needs one constant compartment without a symbol, or none, one reactant, no
    // modifiers, at least two locals, and only products and quotients (no function words, minus,
    // powers or comparisons). Every local and global parameter must be constant and free of rules.
    const auto& compartments = components_.Compartments;
    if (compartments.size() > 1) return false;
    // The standard steps cannot be derived beside compartment symbols.
    for (const auto& c : compartments)
        if (!c->Constant || c->HasSymbol) return false;
    if (r.Reactants.size() != 1 || !r.ModifierNames.empty() || r.LocalParameters.size() < 2)
        return false;
    if (ContainsFunctionWord(formula) || formula.find_first_of("-^%&|!?<>=:") != std::string::npos)
        return false;
    for (const auto& p : r.LocalParameters)
        if (!p->Constant) return false;
    for (const auto& p : components_.Parameters)
        if (!p->Constant || p->Rule) return false;
    // Exactly five referenced identifiers are required. Only the first four, in the container's
    // iteration order, receive random values.
    if (r.ReferencedIdentifiers.size() != 5) return false;
    std::vector<std::string> ids(r.ReferencedIdentifiers.begin(), r.ReferencedIdentifiers.end());
    TRandomGenerator& random = components_.Random;
    double r1 = random.NextUniform(), r2 = random.NextUniform(), r3 = random.NextUniform(),
           r4 = random.NextUniform();
    std::string test = " " + ReplaceInternalOperators(formula) + " ";
    // The first two ids get r1 and r2 as the factors, the third gets r4 and plays the substrate,
    // and the fourth gets r3 as the constant. The test is then checked against r1*r2*r4/(r3+r4)
    // built from the same numbers.
    const double values[4] = {r1, r2, r4, r3};
    for (int i = 0; i < 4; ++i)
        test = ReplaceWord(test, ids[i], FormatGeneral(values[i]));
    std::string reference = FormatGeneral(r1) + "*" + FormatGeneral(r2) + " * " +
                            FormatGeneral(r4) + " / ( " + FormatGeneral(r3) + " + " +
                            FormatGeneral(r4) + " )";
    // A failed evaluation counts as "0"; the two results are compared as formatted text, not as
    // numbers.
    auto evaluate = [&](const std::string& text) {
        std::string value = EvaluateFormula(text, random);
        return value == FormulaFailureMarker() ? std::string("0") : value;
    };
    if (evaluate(test) != evaluate(reference)) return false;
    step.SymbolType = "Michaelis-Menten";
    step.Kind = EquationKind::StandardReactionStep;
    step.FillColour = GrayColour;
    // The first two locals are renamed in their existing order, so the first becomes Vmax and the
    // second Km.
    std::string first = step.LocalParameters[0].Name, second = step.LocalParameters[1].Name;
    step.LocalParameters[0].Name = "Vmax";
    step.LocalParameters[1].Name = "Km";
    step.MathematicalEquation = "(Vmax * SA) / (Km + SA)";
    info_.Conversion("WinKINO-RAX receives sufficient recognition that the reaction [" + r.Name +
                     "] is Michaelis-Menten. The kinetic parameter " + first +
                     " is replaced to Vmax and " + second + " is replaced to Km.");
    info_.Conversion("Orignal mathematical equation: " + ReplaceInternalOperators(formula));
    return true;
}

// Assignment rules as algebraic equations, rate rules as reaction steps.
void TSBMLSchemeBuilder::AddRule(TSBMLRule& rule) {
    const bool rate = rule.Kind == SBMLRuleKind::Rate;
    // The symbol name and the equation's type name both get an "RR_" prefix for rate rules and
    // "AR_" for all other rules.
    const std::string name = (rate ? "RR_" : "AR_") + rule.Variable;
    TReactant* variable = SymbolOf(rule.Variable);
    if (!variable)
        components_.Refuse("Error: WinKINO-RAX does not support the parameters [" + rule.Variable +
                               "] which changes dynamically by the rule definition [" + name + "].",
                           SBMLErrors::UnsupportedFunctioon);
    auto owned = std::make_unique<TMathematicalEquation>(name);
    TMathematicalEquation& step = *owned;
    step.SymbolName = name;
    TSBMLFormulaNames names;
    std::vector<std::string> modifiers = rule.Modifiers;
    std::string formula = rule.Formula;

    // A rate rule gives the change of a concentration, while a species in a compartment
    // symbol is integrated as its amount: d(C*S)/dt = C * dS/dt + S * dC/dt, the second
    // term when the compartment has a rate rule of its own.
    TSBMLSpecies* species = components_.FindSpecies(rule.Variable);
    // Example: species S in compartment C, which has a symbol, with rate rule f. The formula
    // becomes "C * (f)". If C has a rate rule g, it becomes "C * (f) + S * (g)". C, S and g's
    // modifiers are then connected as modifiers once each.
    if (rate && species && species->IsConcentration && !species->BoundaryCondition) {
        TSBMLCompartment* c = components_.FindCompartment(species->Compartment);
        if (c && c->HasSymbol) {
            formula = c->Id + " * (" + formula + ")";
            AddOnce(modifiers, c->Id);
            if (c->Rule && c->Rule->Kind == SBMLRuleKind::Rate) {
                formula += " + " + species->Id + " * (" + c->Rule->Formula + ")";
                AddOnce(modifiers, species->Id);
                for (const std::string& m : c->Rule->Modifiers)
                    AddOnce(modifiers, m);
            }
        }
    }
    ConnectModifiers(step, modifiers, "the rule definition [" + name);
    names.Modifiers = modifiers;

    auto piecewise = SplitPiecewise(formula);
    // An assignment rule with piecewise becomes an event symbol, a rate rule becomes a reaction
    // step, and any other rule becomes an algebraic equation bound to its variable.
    if (piecewise && !rate) {
        // Evaluated after every step: the value when the condition holds, else the otherwise.
        step.Kind = EquationKind::Event;
        step.FillColour = EventColour;
        step.Execute = "Always";
        step.MathematicalEquation = SlotFormula(piecewise->Value, names, name, components_);
        step.TriggerEquation = SlotFormula(piecewise->Condition, names, name, components_);
        if (!piecewise->Otherwise.empty())
            step.ElseEquation = SlotFormula(piecewise->Otherwise, names, name, components_);
        step.Products.push_back(variable);
    } else if (rate) {
        step.Kind = EquationKind::ReactionStep;
        step.FillColour = SkyBlueColour;
        if (piecewise) {
            step.BiochemicalSwitch = true;
            step.MathematicalEquation = SlotFormula(piecewise->Value, names, name, components_);
            step.TriggerEquation = SlotFormula(piecewise->Condition, names, name, components_);
            if (!piecewise->Otherwise.empty())
                step.ElseEquation = SlotFormula(piecewise->Otherwise, names, name, components_);
        } else {
            step.MathematicalEquation = SlotFormula(formula, names, name, components_);
        }
        step.Products.push_back(variable);
        // A Pool species that is not constant but is driven by a rate rule is switched to
        // Variable, with a warning.
        if (species && variable->ReactantType == "Pool" && !species->Constant) {
            variable->ReactantType = "Variable";
            info_.Warning("For the species [" + species->Name +
                          "], the boundaryCondition attribute is set to true and the constant "
                          "attribute is set to false. Since, it is one of the products of [" +
                          name +
                          "] which is defined by the rate rule, its Reaction Type is set to "
                          "Variable.");
        }
    } else {
        step.Kind = EquationKind::AlgebraicEquation;
        step.FillColour = OrangeColour;
        step.Priority = rule.Priority;
        step.MathematicalEquation = SlotFormula(formula, names, name, components_);
        step.Products.push_back(variable);
        // Binds the variable to this algebraic equation in the scheme, the only branch that does
        // so.
        scheme_.Bind(*variable, step);
    }
    Encode(step);
    ++scheme_.EquationCounter;
    AddReaction(std::move(owned));
}

// One event symbol per event assignment.
void TSBMLSchemeBuilder::AddEvent(TSBMLEvent& event, TSBMLEventAssignment& assignment) {
    // The symbol name joins event name and variable; the equation's type name uses the event id
    // instead, prefixed "E_".
    const std::string name = event.Name + "_" + assignment.Variable;
    TReactant* variable = SymbolOf(assignment.Variable);
    if (!variable)
        components_.Refuse("Error: WinKINO-RAX does not support the parameters [" +
                               assignment.Variable + "] which changes dynamically by the event [" +
                               name + "].",
                           SBMLErrors::UnsupportedFunctioon);
    auto owned =
        std::make_unique<TMathematicalEquation>("E_" + event.Id + "_" + assignment.Variable);
    TMathematicalEquation& step = *owned;
    step.SymbolName = name;
    step.Kind = EquationKind::Event;
    step.FillColour = EventColour;
    // The event's own modifiers come first, followed by any new ones from this assignment.
    std::vector<std::string> modifiers = event.Modifiers;
    for (const std::string& m : assignment.Modifiers)
        AddOnce(modifiers, m);
    ConnectModifiers(step, modifiers, "the event [" + name);
    TSBMLFormulaNames names;
    names.Modifiers = modifiers;
    step.MathematicalEquation = SlotFormula(assignment.Formula, names, name, components_);
    step.TriggerEquation = SlotFormula(event.Trigger, names, name, components_);
    step.DelayEquation = SlotFormula(event.Delay, names, name, components_);
    step.PriorityEquation = SlotFormula(event.Priority, names, name, components_);
    step.Execute = "State Transition";
    step.StateBeforeTime0 = event.InitialValue;
    step.UseValuesFromTriggerTime = event.UseValuesFromTriggerTime;
    step.Persistent = event.Persistent;
    // The assignments of one SBML event execute together, also when not persistent.
    step.EventOrigin = "SBML event " + std::to_string(reinterpret_cast<std::uintptr_t>(&event));
    step.Products.push_back(variable);
    Encode(step);
    // The warning follows Encode, so it checks the equations as they are after encoding.
    if (MentionsTime(step.TriggerEquation) || MentionsTime(step.DelayEquation) ||
        MentionsTime(step.PriorityEquation))
        info_.Warning("Since the trigger equation, delay, or priority of the event [" + name +
                      "] contains the time, the step size for the numerical calculation must be "
                      "changed as needs come up.");
    ++scheme_.EquationCounter;
    AddReaction(std::move(owned));
}

// Rows of ten, reactants first, reaction symbols one row below the last reactant row.
void TSBMLSchemeBuilder::LayOut() {
    // Positions are in steps of 100 from 50, ten per row. With 23 reactants the 13th (i = 12) sits
    // at Left 250, Top 150. They use three rows, so reaction symbols start at Top 350. With no
    // reactants the reactions still start at Top 150, since at least one row is counted.
    int i = 0;
    for (const auto& symbol : layer_.Reactants) {
        symbol->Left = 50 + 100 * (i % 10);
        symbol->Top = 50 + 100 * (i / 10);
        ++i;
    }
    const int rows = (i + 9) / 10;
    const int top = 50 + 100 * std::max(rows, 1);
    int j = 0;
    for (const auto& symbol : layer_.Reactions) {
        symbol->Left = 50 + 100 * (j % 10);
        symbol->Top = top + 100 * (j / 10);
        ++j;
    }
}

// Names stay unique; reactants take their compartment, reaction symbols a prime.
void TSBMLSchemeBuilder::Rename() {
    // taken spans reactants and reactions, so a reaction that shares a reactant's name is primed.
    std::set<std::string> taken;
    std::map<std::string, int> count;
    // Duplicates are counted among non-shortcut reactants only, since shortcuts carry their
    // target's name on purpose.
    for (const auto& symbol : layer_.Reactants)
        if (symbol->symbolClass() != SymbolClass::Shortcut) ++count[symbol->SymbolName];
    for (const auto& symbol : layer_.Reactants) {
        if (symbol->symbolClass() == SymbolClass::Shortcut) continue;
        std::string name = symbol->SymbolName;
        // Example: two species "glc" in compartments cyt and ext become "glc:cyt" and "glc:ext". A
        // name still taken then gets primes appended until it is free, e.g. "A" then "A'".
        if (count[name] > 1) name += ":" + symbol->Compartment;
        while (taken.count(name))
            name += "'";
        taken.insert(name);
        // When the name is unchanged, no shortcut needs updating.
        if (name == symbol->SymbolName) continue;
        // Shortcuts keep following their target.
        for (const auto& other : layer_.Reactants)
            if (other->symbolClass() == SymbolClass::Shortcut &&
                static_cast<TShortcut&>(*other).Target == symbol.get())
                other->SymbolName = name;
        symbol->SymbolName = name;
    }
    for (const auto& symbol : layer_.Reactions) {
        // Reaction names are only primed, never given a compartment, and keep the order of the
        // reaction list: a second "R" becomes "R'".
        std::string name = symbol->SymbolName;
        while (taken.count(name))
            name += "'";
        taken.insert(name);
        symbol->SymbolName = name;
    }
}

} // namespace kr
