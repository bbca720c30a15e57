// Reactions of an SBML document: species references, the mass-action test and the
// classification of the identifiers of kinetic laws.
#include "exchange/SBMLComponents.h"

#include "expression/Operations.h"
#include "expression/RandomGenerator.h"
#include "platform/NumberFormat.h"

#include <algorithm>

namespace kr {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Adding keeps first-insertion order, and ReadReaction relies on that order when it cuts
// ModifierNames back to its listed prefix.
void AddOnce(std::vector<std::string>& list, const std::string& item) {
    if (!Contains(list, item)) list.push_back(item);
}

// The pointer points into the list, so it is valid only until that list changes.
const TSBMLReactionSpecies* FindReference(const std::vector<TSBMLReactionSpecies>& list,
                                          const std::string& species) {
    for (const TSBMLReactionSpecies& r : list)
        if (r.Species == species) return &r;
    return nullptr;
}

} // namespace

// The words that keep a kinetic law from being mass action or Michaelis-Menten: the time,
// the functions and the logical operators, found anywhere in the formula (modulo comes as
// "%" in imported formulas, which the callers test with the other operator characters).
bool ContainsFunctionWord(const std::string& formula) {
    // Matching is by substring of the upper-cased formula, not by whole word, so an identifier
    // that merely contains a function spelling also counts.
    const std::string upper = ToUpperAscii(formula);
    bool found = upper.find(TimeWord) != std::string::npos;
    for (const TOperationInfo& info : Operations)
        if (info.Code != TOpCode::Modulo)
            ForEachSpelling(info, [&](std::string_view spelling) {
                // Only spellings that SpeltWithLetters accepts are searched here; operator
                // characters are left to the callers' character test.
                if (SpeltWithLetters(spelling) && upper.find(spelling) != std::string::npos)
                    found = true;
            });
    return found;
}

void TSBMLComponents::ReadReactions(pugi::xml_node list) {
    for (pugi::xml_node element : list.children("reaction"))
        ReadReaction(element);
}

void TSBMLComponents::RefuseDynamicStoichiometry() {
    Refuse("Error: WinKINO-RAX does not support that the stoichiometric coefficient changes "
           "dynamically.",
           SBMLErrors::UnsupportedFunction);
}

// The stoichiometry of a reference: its attribute, a "stoichiometryMath" evaluated once as
// an initial assignment, or the value an initial assignment or rule gives to its id.
// Coefficients that would change during a run are refused.
double TSBMLComponents::StoichiometryOf(TSBMLReaction& reaction, TSBMLReactionSpecies& reference) {
    // A stoichiometryMath becomes an initial assignment under a new symbol made from the species
    // id and a random number, so two such references to one species get different symbols.
    if (reference.StoichiometryMath) {
        pugi::xml_node math = reference.StoichiometryMath.child("math");
        auto assignment = std::make_unique<TSBMLInitialAssignment>(*this);
        assignment->Symbol = "StoichiometryMath_" + reference.Species + "_" +
                             std::to_string(Random.NextInteger(1000000) + 1);
        assignment->Name = reaction.Name;
        assignment->SetMath(math);
        std::string value = assignment->EvaluateMath();
        // Evaluating first shows whether the math reads variables; a coefficient that does could
        // change during a run.
        if (assignment->ReadsVariables) RefuseDynamicStoichiometry();
        auto number = ParseNumber(value);
        if (!number || !(*number > 0.0))
            Refuse("Error: The stoichiometric coefficient of [" + reference.Species +
                       "] is an incorrect value.",
                   SBMLErrors::IncorrectValue);
        // The assignment is kept only after its value passed, so a refused coefficient leaves no
        // entry behind.
        InitialAssignments.push_back(std::move(assignment));
        return *number;
    }
    if (!reference.Id.empty()) {
        // An initial assignment to the reference id is checked before any rule; a rule on the same
        // id as well would change the value later, so that case is refused.
        if (TSBMLInitialAssignment* assignment = FindInitialAssignment(reference.Id)) {
            auto number = ParseNumber(assignment->EvaluateMath());
            if (!number || !(*number > 0.0) || FindRule(reference.Id)) RefuseDynamicStoichiometry();
            return *number;
        }
        if (TSBMLRule* rule = FindRule(reference.Id)) {
            if (rule->Kind != SBMLRuleKind::Assignment) RefuseDynamicStoichiometry();
            // Use is Evaluation only for this one call and is then set back, so later readings of
            // the rule classify identifiers again.
            rule->Use = SBMLFormulaUse::Evaluation;
            auto number = ParseNumber(rule->EvaluateMath());
            rule->Use = SBMLFormulaUse::Classification;
            if (!number || !(*number > 0.0)) RefuseDynamicStoichiometry();
            return *number;
        }
    }
    // A plain attribute may be zero, while the computed cases above need a value greater than
    // zero.
    if (reference.Stoichiometry < 0.0)
        Refuse("Error: The stoichiometric coefficient of [" + reference.Species +
                   "] is an incorrect value.",
               SBMLErrors::IncorrectValue);
    return reference.Stoichiometry;
}

void TSBMLComponents::ReadSpeciesReferences(TSBMLReaction& reaction, pugi::xml_node list,
                                            std::vector<TSBMLReactionSpecies>& into) {
    for (pugi::xml_node element : list.children()) {
        std::string name = element.name();
        if (name != "speciesReference" && name != "modifierSpeciesReference") continue;
        TSBMLReactionSpecies reference;
        reference.ReadFromXml(element);
        if (!FindSpecies(reference.Species))
            Refuse("Error: The species [" + reference.Species + "] of the reaction [" +
                       reaction.Name + "] is not defined.",
                   SBMLErrors::IncorrectValue);
        if (name == "speciesReference")
            reference.Stoichiometry = StoichiometryOf(reaction, reference);
        // One species listed twice in a role enters with the sum of its coefficients.
        auto same = std::find_if(into.begin(), into.end(), [&](const TSBMLReactionSpecies& r) {
            return r.Species == reference.Species;
        });
        // For example, A listed with 1 and again with 2 among the reactants enters once with 3.
        if (same != into.end())
            same->Stoichiometry += reference.Stoichiometry;
        else
            into.push_back(reference);
    }
}

void TSBMLComponents::ReadReaction(pugi::xml_node element) {
    auto reaction = std::make_unique<TSBMLReaction>(*this);
    TSBMLReaction& r = *reaction;
    r.Id = element.attribute("id").value();
    r.Name = element.attribute("name").value();
    if (r.Name.empty()) r.Name = r.Id;
    // A missing reversible attribute counts as true, and a missing fast attribute counts as false.
    r.Reversible = std::string(element.attribute("reversible").value()) != "false";
    r.Fast = std::string(element.attribute("fast").value()) == "true";
    if (r.Reversible)
        Information.Conversion("For the reaction [" + r.Name +
                               "], the reversible attribute is set to true. WinKINO-RAX does not "
                               "support the reversible attribute, however, WinKINO-RAX can be "
                               "constructed the reversible reaction from the kinetic law.");
    if (r.Fast)
        Refuse("Error: WinKINO-RAX does not support fast attribute in the reaction [" + r.Name +
                   "].",
               SBMLErrors::UnsupportedFunction);

    ReadSpeciesReferences(r, element.child("listOfReactants"), r.Reactants);
    ReadSpeciesReferences(r, element.child("listOfProducts"), r.Products);
    ReadSpeciesReferences(r, element.child("listOfModifiers"), r.Modifiers);
    // A species that is both a reactant and a modifier stays only a reactant.
    std::erase_if(r.Modifiers, [&](const TSBMLReactionSpecies& m) {
        return FindReference(r.Reactants, m.Species) != nullptr;
    });

    pugi::xml_node law = element.child("kineticLaw");
    pugi::xml_node locals = law.child("listOfParameters");
    // The list is looked up as listOfParameters first, then as listOfLocalParameters, and both
    // child element names are read.
    if (!locals) locals = law.child("listOfLocalParameters");
    for (pugi::xml_node p : locals.children()) {
        std::string name = p.name();
        if (name != "parameter" && name != "localParameter") continue;
        auto local = std::make_unique<TSBMLParameter>();
        local->ReadFromXml(p);
        r.LocalParameters.push_back(std::move(local));
    }
    pugi::xml_node math = law.child("math");
    if (!math)
        Refuse("Error: The reaction [" + r.Name + "] has no kinetic law.", SBMLErrors::CannotParse);
    r.SetMath(math);

    // First reading: the identifiers as they stand, for the mass-action test.
    r.Classifying = false;
    r.FirstFormula = Convert(r, math);
    r.Formula = r.FirstFormula;
    // A mass-action law keeps its first formula. Any other law is read a second time with
    // Classifying set, which sends each identifier through ClassifyInReaction.
    if (PassesMassActionTest(r)) {
        r.MassAction = true;
    } else {
        SeparateReactantsFromProducts(r);
        for (const TSBMLReactionSpecies& m : r.Modifiers)
            AddOnce(r.ModifierNames, m.Species);
        // listed counts the names from the modifier references and from
        // SeparateReactantsFromProducts; only names after it were added by the classifying
        // reading.
        const size_t listed = r.ModifierNames.size();
        r.Classifying = true;
        r.Formula = Convert(r, math);
        // Classifying is reset so that later conversions of this reaction pass identifiers through
        // unchanged.
        r.Classifying = false;
        // Names met only inside function bodies (bound variables) are not read.
        std::vector<std::string> modifiers(r.ModifierNames.begin(),
                                           r.ModifierNames.begin() + static_cast<long>(listed));
        for (size_t i = listed; i < r.ModifierNames.size(); ++i)
            if (r.ReferencedIdentifiers.count(r.ModifierNames[i]))
                modifiers.push_back(r.ModifierNames[i]);
        r.ModifierNames = modifiers;
    }
    // For a law that is not mass action, the count is taken after SeparateReactantsFromProducts,
    // so species cancelled against products no longer count.
    if (r.Reactants.size() > 26)
        Refuse("Error: WinKINO-RAX does not support that the number of the substrate is greater "
               "than 26.",
               SBMLErrors::UnsupportedFunction);
    CheckModifierCount(r.ModifierNames.size());
    Reactions.push_back(std::move(reaction));
}

// A species on both sides of a reaction that is not mass action changes by the difference
// of its coefficients; the kinetic law still reads it, so it is also a modifier.
void TSBMLComponents::SeparateReactantsFromProducts(TSBMLReaction& r) {
    // Worked cases: reactant A with 1 and product A with 3 leave product A with 2, and A becomes a
    // modifier. Reactant A with 3 and product A with 1 leave reactant A with 2, and pop_back takes
    // the last modifier name off again. Equal coefficients remove A from both sides and keep it
    // only as a modifier.
    std::vector<TSBMLReactionSpecies> reactants;
    for (TSBMLReactionSpecies& reactant : r.Reactants) {
        auto product =
            std::find_if(r.Products.begin(), r.Products.end(), [&](const TSBMLReactionSpecies& p) {
                return p.Species == reactant.Species;
            });
        if (product == r.Products.end()) {
            reactants.push_back(reactant);
            continue;
        }
        double net = product->Stoichiometry - reactant.Stoichiometry;
        AddOnce(r.ModifierNames, reactant.Species);
        if (net > 0.0) {
            product->Stoichiometry = net;
        } else {
            r.Products.erase(product);
            if (net < 0.0) {
                reactant.Stoichiometry = -net;
                reactants.push_back(reactant);
                r.ModifierNames.pop_back();
            }
        }
    }
    r.Reactants = reactants;
}

bool TSBMLComponents::PassesMassActionTest(TSBMLReaction& r) const {
    // Only a document with no compartment, or with one compartment that has no symbol, can pass.
    if (Compartments.size() > 1) return false;
    if (Compartments.size() == 1 && Compartments[0]->HasSymbol) return false;
    if (r.Reactants.empty() || !r.Modifiers.empty()) return false;
    for (const TSBMLReactionSpecies& reactant : r.Reactants) {
        // Each reactant needs a coefficient of exactly 1, and a species with the same coefficient
        // on both sides fails.
        if (reactant.Stoichiometry != 1.0) return false;
        const TSBMLReactionSpecies* product = FindReference(r.Products, reactant.Species);
        if (product && product->Stoichiometry == reactant.Stoichiometry) return false;
    }
    // Any operator character in the list fails the test, which leaves only products with '*' of
    // identifiers and numbers.
    if (ContainsFunctionWord(r.FirstFormula) ||
        r.FirstFormula.find_first_of("+-/^%&|!?<>=:") != std::string::npos)
        return false;
    for (const auto& p : r.LocalParameters)
        if (!p->Constant) return false;
    // A non-constant or rule-driven global parameter anywhere in the document fails every
    // reaction, not only the reactions that read it.
    for (const auto& p : Parameters)
        if (!p->Constant || p->Rule) return false;
    // Once the compartments and each reactant are removed, exactly one non-numeric identifier must
    // remain, and that one is the rate constant. For example, k*A*B with reactants A and B leaves
    // {k}. A reactant that the law never names fails the test.
    std::set<std::string> rest = r.ReferencedIdentifiers;
    for (const auto& c : Compartments)
        rest.erase(c->Id);
    for (const TSBMLReactionSpecies& reactant : r.Reactants)
        if (rest.erase(reactant.Species) == 0) return false;
    if (rest.size() != 1 || ParseNumber(*rest.begin())) return false;
    // The rate constant must be a parameter with a value.
    const std::string& constant = *rest.begin();
    const TSBMLParameter* local = r.Local(constant);
    const TSBMLParameter* global = local ? nullptr : FindParameter(constant);
    if (!local && !global) return false;
    // A global parameter drawn as a symbol stays read by the law: its value may change.
    if (!local && Mode == SBMLParameterMode::AllParameters) return false;
    if (!ParseNumber(local ? local->Value : global->Value)) return false;
    r.RateConstant = constant;
    return true;
}

// Second reading of a kinetic law: every identifier is sorted against the reaction's
// species and parameters; global parameters are copied or read from symbols by mode.
std::string TSBMLComponents::ClassifyInReaction(TSBMLReaction& r, const std::string& id) {
    // A local parameter takes precedence over a species or a global with the same id. Each
    // collision is noted once per reaction through Noted, and a species read only as a modifier
    // loses its modifier name.
    const TSBMLParameter* local = r.Local(id);
    TSBMLParameter* global = FindParameter(id);
    if (local) {
        // The species keeps its part in the reaction; only the kinetic law reads the local.
        bool reactant = FindReference(r.Reactants, id) || FindReference(r.Products, id);
        bool modifier = Contains(r.ModifierNames, id);
        std::string note = "The kinetic parameter [" + id + "] of the reaction [" + r.Name +
                           "] comes into collision with the " +
                           (modifier && !reactant ? "modifier" : "substrate") +
                           " species with the same name. The definiton of the kinetic parameter "
                           "takes precedence.";
        if ((reactant || modifier) && r.Noted.insert("species:" + id).second)
            Information.Note(note);
        if (modifier && !reactant) std::erase(r.ModifierNames, id);
        if (global && r.Noted.insert("global:" + id).second)
            Information.Note("The global kinetic parameter [" + id + "] of [" + r.Name +
                             "] comes into collision with the kinetic parameter with the same "
                             "name. The definition of the kinetic parameter takes precedence.");
        return id;
    }
    // Only reactants are looked up here, so a product that the law reads falls through to
    // FindSpecies and becomes a modifier.
    if (FindReference(r.Reactants, id)) return id;
    if (TSBMLSpecies* species = FindSpecies(id)) {
        AddOnce(r.ModifierNames, species->Id);
        return id;
    }
    if (global) {
        // Incorporate copies every global, and NonConstantParameters copies only constant globals
        // without a rule. AllParameters never copies, so the global is then read as a modifier
        // symbol.
        bool copy =
            Mode == SBMLParameterMode::Incorporate ||
            (Mode == SBMLParameterMode::NonConstantParameters && global->Constant && !global->Rule);
        if (!copy) {
            AddOnce(r.ModifierNames, id);
            return id;
        }
        // For example, a global k becomes the local G_k with the global's value. The copy is made
        // once per reaction, and later uses only return its name.
        const std::string copied = "G_" + id;
        if (!r.Local(copied)) {
            auto parameter = std::make_unique<TSBMLParameter>();
            parameter->Id = copied;
            parameter->Name = copied;
            parameter->Value = ParameterValueText(*global);
            // A global whose value text is empty gets 1.0 here.
            if (parameter->Value.empty()) parameter->Value = "1.0";
            parameter->Constant = global->Constant;
            r.LocalParameters.push_back(std::move(parameter));
            Information.Conversion("The global kinetic parameter [" + id +
                                   "] is replaced to the kinetic parameter [G_" + id +
                                   "] of the reaction [" + r.Name + "].");
        }
        return copied;
    }
    // A compartment without a symbol is replaced by its size written as a number; one with a
    // symbol is read like a modifier.
    if (TSBMLCompartment* compartment = FindCompartment(id)) {
        if (compartment->HasSymbol) {
            AddOnce(r.ModifierNames, id);
            return id;
        }
        return FormatGeneral(compartment->Size);
    }
    // Anything else (a reaction id, an undefined name) is read like a modifier; the scheme
    // has no symbol for it, which refuses the reaction when it is built.
    AddOnce(r.ModifierNames, id);
    return id;
}

// Outside the classifying reading, identifiers pass through as written.
std::string TSBMLReaction::MapIdentifier(const std::string& text) {
    return Classifying ? owner_.ClassifyInReaction(*this, text) : text;
}

} // namespace kr
