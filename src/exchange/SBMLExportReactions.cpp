// The SBML export: rules, reactions and events.
#include "exchange/MathML.h"
#include "exchange/SBMLExportWriter.h"

#include "platform/NumberFormat.h"

#include <cctype>

namespace kr {

namespace {

const TMathematicalEquation& AsEquation(const TReaction& reaction) {
    // This is an unchecked cast. It is only reached for symbols that are not mass action steps,
    // which ExportRoleOf gives rule, event or reaction roles only when they are mathematical
    // equations.
    return static_cast<const TMathematicalEquation&>(reaction);
}

bool IsParameterLike(const TReactant& reactant) {
    // The link counts when either it or its shortcut target is a parameter or a compartment.
    const std::string& type = ExportTarget(reactant).SymbolType;
    return type == "Parameter" || type == "Compartment" || reactant.SymbolType == "Parameter" ||
           reactant.SymbolType == "Compartment";
}

// The stoichiometry text of a link: the linked symbol's "Coefficient" ("1" for parameters
// and compartments).
std::string CoefficientText(const TReactant& reactant) {
    if (IsParameterLike(reactant)) return "1";
    const TKineticVariable* coefficient = reactant.parameter("Coefficient");
    // The text may not be a number; WriteReferences checks it before use.
    return coefficient ? coefficient->Value : "1";
}

// True when `word` occurs in `text` as a whole identifier.
bool ReadsWord(const std::string& text, const std::string& word) {
    auto identifier = [](char c) {
        // "." counts as part of an identifier, so "s1" is not found in "s12" or in "s1.x", but it
        // is found in "k*s1".
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    };
    // The search goes on from at + 1, so a later whole-word match is found after a partial one.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !identifier(text[at - 1])) &&
            (end >= text.size() || !identifier(text[end])))
            return true;
    }
    return false;
}

double CoefficientValue(const TReactant& reactant) {
    return ParseNumber(CoefficientText(reactant)).value_or(1.0);
}

} // namespace

// An always-executed event sets its products after every step from values of the step
// before; as an assignment rule that reads its own variable it would be a loop, which SBML
// forbids.
void TSBMLExportWriter::RefuseSelfReadingRule(const TMathematicalEquation& equation) {
    for (const std::string* encoded :
         {&equation.EncodedEquation, &equation.EncodedElse, &equation.EncodedTrigger}) {
        // This conversion is only for the check, so notes from the writer are silenced while it
        // runs.
        quiet_ = true; // the writing says what it converts
        const std::string text = SBMLText(equation, *encoded, SBMLTextPlace::Event);
        quiet_ = false;
        for (const TReactant* product : equation.Products)
            if (ReadsWord(text, IdOf(*product)))
                throw Error("The event [" + equation.SymbolName +
                            "] always executes and reads the quantity [" +
                            ExportTarget(*product).SymbolName +
                            "] it sets; an SBML assignment rule cannot read its own variable.");
    }
}

void TSBMLExportWriter::WriteRules(pugi::xml_node model) {
    bool any = false;
    for (const TReaction* reaction : reactions_) {
        SBMLExportRole role = ExportRoleOf(*reaction);
        any = any || role == SBMLExportRole::AssignmentRule || role == SBMLExportRole::RateRule ||
              role == SBMLExportRole::AlwaysEvent;
    }
    // No listOfRules element is written when no reaction becomes a rule.
    if (!any) return;
    pugi::xml_node list = model.append_child("listOfRules");
    for (const TReaction* reaction : reactions_) {
        const SBMLExportRole role = ExportRoleOf(*reaction);
        if (role == SBMLExportRole::AssignmentRule || role == SBMLExportRole::RateRule) {
            const TMathematicalEquation& equation = AsEquation(*reaction);
            if (equation.Products.empty())
                throw Error("The rule [" + equation.SymbolName + "] has no product.");
            pugi::xml_node rule = list.append_child(
                role == SBMLExportRole::AssignmentRule ? "assignmentRule" : "rateRule");
            SetMetaId(rule);
            // Only the first product becomes the rule's variable.
            rule.append_attribute("variable") = IdOf(*equation.Products[0]).c_str();
            AppendMathElement(
                rule, role == SBMLExportRole::RateRule && equation.BiochemicalSwitch
                          ? PiecewiseMathML(equation, SBMLTextPlace::Rule, false)
                          : MathML(equation, equation.EncodedEquation, SBMLTextPlace::Rule, false));
        } else if (role == SBMLExportRole::AlwaysEvent) {
            const TMathematicalEquation& equation = AsEquation(*reaction);
            // The check runs before any rule of this event is appended.
            RefuseSelfReadingRule(equation);
            // One assignment rule is written for each product, and each carries the same piecewise
            // math.
            for (const TReactant* product : equation.Products) {
                pugi::xml_node rule = list.append_child("assignmentRule");
                SetMetaId(rule);
                rule.append_attribute("variable") = IdOf(*product).c_str();
                AppendMathElement(rule, PiecewiseMathML(equation, SBMLTextPlace::Event, false));
            }
        }
    }
}

void TSBMLExportWriter::WriteReactions(pugi::xml_node model) {
    bool any = false;
    for (const TReaction* reaction : reactions_)
        any = any || ExportRoleOf(*reaction) == SBMLExportRole::Reaction;
    if (!any) return;
    pugi::xml_node list = model.append_child("listOfReactions");
    for (size_t j = 0; j < reactions_.size(); ++j) {
        const TReaction& symbol = *reactions_[j];
        if (ExportRoleOf(symbol) != SBMLExportRole::Reaction) continue;
        // Ids come from the place in the whole reactions list, so [rule, step] gives the step
        // "r2". Events are numbered the same way.
        const std::string id = "r" + std::to_string(j + 1);
        pugi::xml_node reaction = list.append_child("reaction");
        SetMetaId(reaction);
        reaction.append_attribute("id") = id.c_str();
        reaction.append_attribute("name") = symbol.SymbolName.c_str();
        // Every exported reaction is written as irreversible.
        reaction.append_attribute("reversible") = "false";
        if (symbol.symbolClass() == SymbolClass::MassAction)
            WriteMassAction(reaction, static_cast<const TMassAction&>(symbol), id);
        else
            WriteEquationStep(reaction, AsEquation(symbol));
    }
}

// One list of species references. A product that is also a substrate carries the
// substrate coefficients too, since the step leaves that substrate unconsumed.
void TSBMLExportWriter::WriteReferences(pugi::xml_node reaction, const char* listName,
                                        const std::vector<const TReactant*>& links,
                                        const std::vector<const TReactant*>& substrates,
                                        bool products) {
    // An empty list is not written.
    if (links.empty()) return;
    pugi::xml_node list = reaction.append_child(listName);
    for (const TReactant* link : links) {
        std::string stoichiometry = CoefficientText(*link);
        if (!ParseNumber(stoichiometry))
            throw Error("The coefficient \"" + stoichiometry + "\" of [" + link->SymbolName +
                        "] is not a number.");
        double value = CoefficientValue(*link);
        if (products) {
            bool alsoSubstrate = false;
            for (const TReactant* substrate : substrates)
                if (&ExportTarget(*substrate) == &ExportTarget(*link)) {
                    value += CoefficientValue(*substrate);
                    alsoSubstrate = true;
                }
            // Example: a product X with coefficient 1 that is also a substrate with coefficient 2
            // gets stoichiometry 3.
            if (alsoSubstrate) stoichiometry = FormatGeneral(value);
        }
        // The conversion factor of an imported species scales what reactions do to it.
        const std::string& factor = ExportTarget(*link).RateMultiplier;
        if (!factor.empty()) {
            std::optional<double> multiplier = ParseNumber(factor);
            if (!multiplier)
                throw Error("The conversion factor \"" + factor + "\" of [" + link->SymbolName +
                            "] is not a number.");
            // The factor scales the merged value: a value of 2 with factor "0.5" gives "1". A
            // factor that is not a number text throws.
            stoichiometry = FormatGeneral(value * *multiplier);
        }
        pugi::xml_node reference = list.append_child("speciesReference");
        reference.append_attribute("species") = IdOf(*link).c_str();
        reference.append_attribute("stoichiometry") = stoichiometry.c_str();
    }
}

void TSBMLExportWriter::WriteMassAction(pugi::xml_node reaction, const TMassAction& step,
                                        const std::string& id) {
    std::vector<const TReactant*> substrates(step.Substrates.begin(), step.Substrates.end());
    std::vector<const TReactant*> products(step.Products.begin(), step.Products.end());
    // Reactants are written without merging. Products get the substrates' coefficients added.
    WriteReferences(reaction, "listOfReactants", substrates, {}, false);
    WriteReferences(reaction, "listOfProducts", products, substrates, true);

    std::string constant = "RC_" + id;
    for (char& c : constant)
        if (c == '\'') c = '_';
    std::string law = constant;
    // Substrates s1 (coefficient 1) and s2 (coefficient 2) in reaction r3 give "RC_r3*s1*s2^2",
    // and the math becomes "(compartment*(RC_r3*s1*s2^2))".
    for (const TReactant* substrate : substrates) {
        law += "*" + IdOf(*substrate);
        const std::string coefficient = CoefficientText(*substrate);
        if (ParseNumber(coefficient).value_or(1.0) != 1.0) law += "^" + coefficient;
    }
    pugi::xml_node kineticLaw = reaction.append_child("kineticLaw");
    SetMetaId(kineticLaw);
    AppendMathElement(kineticLaw, MathMLFromInfix("(compartment*(" + law + "))"));
    pugi::xml_node parameter =
        kineticLaw.append_child("listOfParameters").append_child("parameter");
    SetMetaId(parameter);
    parameter.append_attribute("id") = constant.c_str();
    parameter.append_attribute("name") = constant.c_str();
    // The rate constant takes the step's first local parameter, or "1.0" when there is none.
    SetValue(parameter, "value",
             step.LocalParameters.empty() ? std::string("1.0") : step.LocalParameters[0].Value,
             step.SymbolName);
}

void TSBMLExportWriter::WriteEquationStep(pugi::xml_node reaction,
                                          const TMathematicalEquation& step) {
    std::vector<const TReactant*> substrates, products;
    // Empty substrate slots are skipped.
    for (const TReactant* substrate : step.SubstrateSlots)
        if (substrate) substrates.push_back(substrate);
    for (const TReactant* product : step.Products)
        products.push_back(product);
    WriteReferences(reaction, "listOfReactants", substrates, {}, false);
    WriteReferences(reaction, "listOfProducts", products, substrates, true);
    // Parameters and compartments are read by the law but are no species.
    pugi::xml_node modifiers;
    for (const TModifierSlot& slot : step.ModifierSlots) {
        // Empty slots are skipped. The listOfModifiers element is created only for the first
        // species modifier.
        if (!slot.Symbol || IsParameterLike(*slot.Symbol)) continue;
        if (!modifiers) modifiers = reaction.append_child("listOfModifiers");
        modifiers.append_child("modifierSpeciesReference").append_attribute("species") =
            IdOf(*slot.Symbol).c_str();
    }
    pugi::xml_node kineticLaw = reaction.append_child("kineticLaw");
    SetMetaId(kineticLaw);
    // The flag is set only when the scheme has no compartment symbols, so the default compartment
    // is in use.
    const bool factor = !compartments_;
    AppendMathElement(kineticLaw,
                      step.BiochemicalSwitch
                          ? PiecewiseMathML(step, SBMLTextPlace::KineticLaw, factor)
                          : MathML(step, step.EncodedEquation, SBMLTextPlace::KineticLaw, factor));
    if (step.LocalParameters.empty()) return;
    pugi::xml_node list = kineticLaw.append_child("listOfParameters");
    // Each local parameter becomes a kinetic law parameter under its own name. Messages name it as
    // "step:name".
    for (const TKineticVariable& local : step.LocalParameters) {
        pugi::xml_node parameter = list.append_child("parameter");
        SetMetaId(parameter);
        parameter.append_attribute("id") = local.Name.c_str();
        parameter.append_attribute("name") = local.Name.c_str();
        SetValue(parameter, "value", local.Value, step.SymbolName + ":" + local.Name);
    }
}

void TSBMLExportWriter::WriteEvents(pugi::xml_node model) {
    bool any = false;
    for (const TReaction* reaction : reactions_)
        any = any || ExportRoleOf(*reaction) == SBMLExportRole::Event;
    // Only Event roles come here; always-executed events were written as rules.
    if (!any) return;
    pugi::xml_node list = model.append_child("listOfEvents");
    for (size_t j = 0; j < reactions_.size(); ++j) {
        if (ExportRoleOf(*reactions_[j]) != SBMLExportRole::Event) continue;
        const TMathematicalEquation& symbol = AsEquation(*reactions_[j]);
        pugi::xml_node event = list.append_child("event");
        SetMetaId(event);
        // The id uses the place in the whole reactions list, like the reaction ids.
        event.append_attribute("id") = ("e" + std::to_string(j + 1)).c_str();
        event.append_attribute("name") = symbol.SymbolName.c_str();
        event.append_attribute("useValuesFromTriggerTime") =
            symbol.UseValuesFromTriggerTime ? "true" : "false";
        AppendMathElement(event.append_child("trigger"),
                          MathML(symbol, symbol.EncodedTrigger, SBMLTextPlace::Event, false));
        // A delay that is not a plain number is written as its formula.
        AppendMathElement(event.append_child("delay"),
                          symbol.DelayValue == symbol.DelayValue
                              ? MathMLFromInfix(FormatGeneral(symbol.DelayValue))
                              : MathML(symbol, symbol.EncodedDelay, SBMLTextPlace::Event, false));
        pugi::xml_node assignments = event.append_child("listOfEventAssignments");
        // Each product gets its own assignment, all with the same equation math. The assignments
        // get no metaid.
        for (const TReactant* product : symbol.Products) {
            pugi::xml_node assignment = assignments.append_child("eventAssignment");
            assignment.append_attribute("variable") = IdOf(*product).c_str();
            AppendMathElement(assignment,
                              MathML(symbol, symbol.EncodedEquation, SBMLTextPlace::Event, false));
        }
    }
}

} // namespace kr
