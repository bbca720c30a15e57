// Events of an SBML document.
#include "exchange/SBMLComponents.h"

#include "platform/NumberFormat.h"

#include <algorithm>

namespace kr {

namespace {

// Only the exact text "false" gives false. A missing attribute reads as the empty text, so it
// gives true, and so do "0" and "False".
bool BoolAttribute(pugi::xml_node node, const char* name) {
    return std::string(node.attribute(name).value()) != "false";
}

// Only spaces are removed, not tabs or line breaks.
std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

} // namespace

void TSBMLComponents::ReadEvents(pugi::xml_node list) {
    for (pugi::xml_node element : list.children("event"))
        ReadEvent(element);
}

// A delay or priority: a plain number when the formula evaluates, else the formula.
std::string TSBMLComponents::ConvertDelay(TSBMLEvent& event, pugi::xml_node element,
                                          std::set<std::string>& read) {
    // An element without math gives "0". CheckMathDepth runs before the conversion.
    pugi::xml_node math = element.child("math");
    if (!math) return "0";
    CheckMathDepth(event, math);
    // After this clear the event's list holds only this formula's identifiers. ReadEvent copies
    // the trigger's identifiers into `read` before it calls here, and that order is what keeps
    // them.
    event.ReferencedIdentifiers.clear();
    std::string formula = WithoutBlanks(event.InfixFromMathML(math));
    read.insert(event.ReferencedIdentifiers.begin(), event.ReferencedIdentifiers.end());
    // The evaluation is kept only when it is not the failure marker and parses as a number.
    // Otherwise the blank-free formula with the internal operators is returned.
    std::string value = EvaluateImportedFormula(ReplaceInternalOperators(formula));
    if (value != FormulaFailureMarker() && ParseNumber(value)) return value;
    return formula;
}

void TSBMLComponents::ReadEvent(pugi::xml_node element) {
    auto event = std::make_unique<TSBMLEvent>(*this);
    TSBMLEvent& e = *event;
    e.Id = element.attribute("id").value();
    e.Name = element.attribute("name").value();
    // With no name the id is used, so messages still name the event.
    if (e.Name.empty()) e.Name = e.Id;
    e.UseValuesFromTriggerTime = BoolAttribute(element, "useValuesFromTriggerTime");
    pugi::xml_node trigger = element.child("trigger");
    // When there is no trigger, the attributes of the null node read as empty text, so both flags
    // become true before the refusal below.
    e.InitialValue = BoolAttribute(trigger, "initialValue");
    e.Persistent = BoolAttribute(trigger, "persistent");
    if (!trigger.child("math"))
        Refuse("Error: The event [" + e.Name + "] has no trigger.", SBMLErrors::IncorrectValue);

    // `read` collects identifiers from the trigger, the delay and the priority. Modifiers that
    // none of them reads are dropped at the erase below.
    std::set<std::string> read;
    e.Trigger = Convert(e, trigger.child("math"));
    read.insert(e.ReferencedIdentifiers.begin(), e.ReferencedIdentifiers.end());
    if (pugi::xml_node delay = element.child("delay")) e.Delay = ConvertDelay(e, delay, read);
    if (pugi::xml_node priority = element.child("priority"))
        e.Priority = ConvertDelay(e, priority, read);
    std::erase_if(e.Modifiers, [&](const std::string& m) { return !read.count(m); });

    for (pugi::xml_node a : element.child("listOfEventAssignments").children("eventAssignment")) {
        auto assignment = std::make_unique<TSBMLEventAssignment>(*this, e);
        assignment->ReadFromXml(a);
        // The assigned variable must be a species, a parameter or a compartment of the document.
        if (!FindSpecies(assignment->Variable) && !FindParameter(assignment->Variable) &&
            !FindCompartment(assignment->Variable))
            Refuse("Error: The variable [" + assignment->Variable + "] of the event [" + e.Name +
                       "] is not defined.",
                   SBMLErrors::IncorrectValue);
        if (!assignment->Math())
            Refuse("Error: The event assignment [E_" + assignment->Variable + "] has no math.",
                   SBMLErrors::IncorrectValue);
        assignment->Formula = Convert(*assignment, assignment->Math());
        // An assignment's modifiers are filtered only against its own formula, not against the
        // event's trigger, delay or priority.
        std::erase_if(assignment->Modifiers, [&](const std::string& m) {
            return !assignment->ReferencedIdentifiers.count(m);
        });
        e.Assignments.push_back(std::move(assignment));
    }
    Events.push_back(std::move(event));
}

} // namespace kr
