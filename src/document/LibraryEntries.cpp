/*
 * Converts in both directions between the library dialog's field set and the SymbolData XML of a
 * library definition. BuildDefinition writes an accepted definition with empty slots and
 * default-valued local parameters. FieldsFromDefinition reads a stored element back into fields
 * for editing. FieldsFromSymbol derives fields from a placed equation symbol and rewrites its
 * switchers into the equation text. DefinitionSymbolSize gives the side written into SymbolSize,
 * and the anonymous helpers supply the type label, empty slot lists, the stored parameter count
 * and the switch notation.
 */
#include "document/LibraryEntries.h"

#include "document/XmlValues.h"
#include "platform/Errors.h"

#include <algorithm>
#include <string_view>

namespace kr {

using namespace xml;

namespace {

// Maps the kind to the Type attribute of MathematicalEquation; every kind other than the first
// two, ReactionStep included, falls to "Reaction Step".
const char* TypeText(EquationKind library) {
    switch (library) {
    case EquationKind::AlgebraicEquation:
        return "Algebraic Equation";
    case EquationKind::Event:
        return "Event";
    default:
        return "Reaction Step";
    }
}

// Appends a list carrying its count attribute and that many items, each with SymbolID "0" so no
// symbol is bound yet; modifier items also get ModifierType "UserDefined". A count of 0 or less
// gives an empty list that still records the count as passed.
void AppendSlots(pugi::xml_node& symbolData, const char* listName, const char* countName,
                 const char* itemName, int count, bool modifiers) {
    pugi::xml_node list = symbolData.append_child(listName);
    AddAttribute(list, countName, count);
    for (int i = 0; i < count; ++i) {
        pugi::xml_node item = list.append_child(itemName);
        AddAttribute(item, "SymbolID", "0");
        if (modifiers) AddAttribute(item, "ModifierType", "UserDefined");
    }
}

// Accepts both list spellings: BuildDefinition writes ListOfLocalKineticParameters, while
// converted legacy definitions use ListOfLocalKineticVariables. If both appear, the later child
// wins. The count comes from the list's attribute, not from its items, and a missing attribute
// reads as 0.
int LocalParameterCount(const pugi::xml_node& definition) {
    int count = 0;
    for (pugi::xml_node child : definition.children()) {
        std::string_view name = child.name();
        if (name == "ListOfLocalKineticParameters")
            count = ReadIntegerOr(child, "NumberOfLocalKineticParameters", 0);
        else if (name == "ListOfLocalKineticVariables")
            count = ReadIntegerOr(child, "NumberOfLocalKineticVariables", 0);
    }
    return count;
}

// The threshold text of switch notation; "Local" stands for the step's own parameter.
std::string Threshold(const std::string& stored, const char* local) {
    return stored == "Local" ? local : stored;
}

// Each switcher wraps the whole equation built so far, so the first switcher ends up innermost.
// Example: "k*SA" with an "On" slot whose HighThreshold is "Local" becomes "(k*SA) * On(Switcher >
// On)"; a following "Off" slot with threshold "5" then gives "((k*SA) * On(Switcher > On)) *
// Off(Switcher > 5)". Any type other than On and Off becomes a band between the low and high
// thresholds.
std::string SwitchNotation(std::string equation, const std::vector<TSwitcherSlot>& switchers) {
    for (const TSwitcherSlot& slot : switchers) {
        if (slot.SwitchType == "On")
            equation =
                "(" + equation + ") * On(Switcher > " + Threshold(slot.HighThreshold, "On") + ")";
        else if (slot.SwitchType == "Off")
            equation =
                "(" + equation + ") * Off(Switcher > " + Threshold(slot.HighThreshold, "Off") + ")";
        else
            equation = "(" + equation + ") * On(" + Threshold(slot.LowThreshold, "Low") +
                       " < Switcher < " + Threshold(slot.HighThreshold, "High") + ")";
    }
    return equation;
}

} // namespace

// Non-reaction kinds size by modifiers alone: 2 modifiers give 50, 4 give 70. For reaction steps
// with s substrates and m modifiers, up to two slots in total give 50. With one side empty, the
// other side counts ten each plus 30 (s=3, m=0 gives 60). With both sides present, the larger side
// counts plus 40 while both are at most 3 (s=2, m=1 gives 60), and plus 30 otherwise (s=4, m=1
// gives 70).
int DefinitionSymbolSize(EquationKind library, int substrates, int modifiers) {
    if (library != EquationKind::ReactionStep) return modifiers < 3 ? 50 : modifiers * 10 + 30;
    const int s = substrates;
    const int m = modifiers;
    if (s + m <= 2) return 50; // (0,0) (1,0) (0,1) (1,1) (2,0) (0,2)
    if (m == 0) return s * 10 + 30;
    if (s == 0) return m * 10 + 30;
    const int larger = std::max(s, m);
    return s <= 3 && m <= 3 ? larger * 10 + 40 : larger * 10 + 30;
}

// Appends to symbolData in a fixed order: identity and geometry attributes, local parameters, an
// event's trigger, the main equation, switch or event equations, then the substrate, modifier and
// product lists. Substrates are forced to 0 for non-reaction kinds so that SymbolSize and the
// substrate list agree.
void BuildDefinition(pugi::xml_node symbolData, const TDefinitionFields& fields,
                     const std::vector<std::string>& localParameters) {
    const EquationKind library = fields.Library;
    const bool reactionStep = library == EquationKind::ReactionStep;
    const bool event = library == EquationKind::Event;
    const int substrates = reactionStep ? fields.NumberOfSubstrates : 0;

    AddAttribute(symbolData, "SymbolType", fields.Name);
    AddAttribute(symbolData, "SymbolID", "0");
    AddAttribute(symbolData, "SymbolName", fields.DefaultSymbolName);
    AddAttribute(symbolData, "SymbolSize",
                 DefinitionSymbolSize(library, substrates, fields.NumberOfModifiers));
    AddAttribute(symbolData, "Left", "0");
    AddAttribute(symbolData, "Top", "0");

    // The count written is the size of localParameters, not fields.NumberOfKineticParameters. Each
    // parameter starts at "1.0" and may not go negative.
    pugi::xml_node locals = symbolData.append_child("ListOfLocalKineticParameters");
    AddAttribute(locals, "NumberOfLocalKineticParameters",
                 static_cast<int>(localParameters.size()));
    // The reaction step dialog has always named its items in the plural; readers go by
    // position, so both spellings stay.
    const char* itemName = reactionStep ? "LocalKineticParameters" : "LocalKineticParameter";
    for (const std::string& name : localParameters) {
        pugi::xml_node item = locals.append_child(itemName);
        AddAttribute(item, "Name", name);
        AddAttribute(item, "Value", "1.0");
        AddAttribute(item, "AllowMinusQuantity", false);
    }

    // Events keep their execution flags as attributes of TriggerEquation, and FieldsFromDefinition
    // reads them back from that same element.
    if (event) {
        pugi::xml_node trigger =
            AddTextElement(symbolData, "TriggerEquation", fields.TriggerEquation);
        AddAttribute(trigger, "Execute", fields.Execute);
        AddAttribute(trigger, "StateBeforeTime0", fields.StateBeforeTime0);
        AddAttribute(trigger, "UseValuesFromTriggerTime", fields.UseValuesFromTriggerTime);
        AddAttribute(trigger, "Persistent", fields.Persistent);
    }
    pugi::xml_node main =
        AddTextElement(symbolData, "MathematicalEquation", fields.MathematicalEquation);
    AddAttribute(main, "Type", TypeText(library));
    if (library == EquationKind::AlgebraicEquation) AddAttribute(main, "Priority", fields.Priority);
    // The switch flags are written only when true; FieldsFromDefinition reads an absent flag as
    // false.
    if (reactionStep) {
        if (fields.BiochemicalSwitch) AddAttribute(main, "BiochemicalSwitch", "True");
        if (fields.Stochasticity) AddAttribute(main, "Stochasticity", "True");
        // A switched reaction step stores its trigger after the main equation, whereas an event's
        // trigger comes first; readers find both by element name.
        if (fields.BiochemicalSwitch) {
            AddTextElement(symbolData, "TriggerEquation", fields.TriggerEquation);
            AddTextElement(symbolData, "ElseEquation", fields.ElseEquation);
        }
    }
    if (event) {
        // The else field is disabled unless the event always executes; a text left in it
        // then is not part of the definition.
        AddTextElement(symbolData, "ElseEquation",
                       fields.Execute == "Always" ? fields.ElseEquation : std::string());
        AddTextElement(symbolData, "DelayEquation", fields.Delay);
        AddTextElement(symbolData, "PriorityEquation", fields.PriorityEquation);
    }
    // Only reaction steps get a substrate list; every kind gets a modifier list and an empty
    // product list.
    if (reactionStep)
        AppendSlots(symbolData, "ListOfSubstrates", "NumberOfSubstrates", "Substrate", substrates,
                    false);
    AppendSlots(symbolData, "ListOfModifiers", "NumberOfModifiers", "Modifier",
                fields.NumberOfModifiers, true);
    AppendSlots(symbolData, "ListOfProducts", "NumberOfProducts", "Product", 0, false);
}

// Starts from NewDefinitionFields and sets IsNew to false, which makes CheckDefinition skip its
// name checks. Missing elements read as empty text through pugixml null nodes, and missing
// attributes take the defaults passed to the readers.
TDefinitionFields FieldsFromDefinition(EquationKind library, const pugi::xml_node& definition) {
    TDefinitionFields fields = NewDefinitionFields(library);
    fields.IsNew = false;
    fields.Name = ReadText(definition, "SymbolType");
    fields.DefaultSymbolName = ReadText(definition, "SymbolName");
    if (library == EquationKind::ReactionStep)
        fields.NumberOfSubstrates =
            ReadIntegerOr(definition.child("ListOfSubstrates"), "NumberOfSubstrates", 0);
    fields.NumberOfModifiers =
        ReadIntegerOr(definition.child("ListOfModifiers"), "NumberOfModifiers", 0);
    fields.NumberOfKineticParameters = LocalParameterCount(definition);

    pugi::xml_node main = definition.child("MathematicalEquation");
    fields.MathematicalEquation = main.text().get();
    fields.BiochemicalSwitch = ReadBool(main, "BiochemicalSwitch", false);
    fields.Stochasticity = ReadBool(main, "Stochasticity", false);
    fields.Priority = ReadIntegerOr(main, "Priority", 0);

    // The trigger and else texts are read for every kind; a definition without them leaves those
    // fields empty.
    pugi::xml_node trigger = definition.child("TriggerEquation");
    fields.TriggerEquation = trigger.text().get();
    fields.ElseEquation = definition.child("ElseEquation").text().get();
    if (library == EquationKind::Event) {
        // An absent Execute reads as "Always"; every value but "Always" is a state transition.
        pugi::xml_attribute execute = trigger.attribute("Execute");
        fields.Execute = !execute || std::string_view(execute.value()) == "Always"
                             ? "Always"
                             : "State Transition";
        fields.StateBeforeTime0 = ReadBool(trigger, "StateBeforeTime0", false);
        fields.UseValuesFromTriggerTime = ReadBool(trigger, "UseValuesFromTriggerTime", true);
        fields.Persistent = ReadBool(trigger, "Persistent", true);
        // An absent delay or priority element reads as "0", which EventEquations accepts as a
        // number in range.
        pugi::xml_node delay = definition.child("DelayEquation");
        fields.Delay = delay ? delay.text().get() : "0";
        pugi::xml_node priority = definition.child("PriorityEquation");
        fields.PriorityEquation = priority ? priority.text().get() : "0";
    }
    return fields;
}

// Builds fields for a new definition: Name takes the symbol's type, and DefaultSymbolName takes
// its first three characters, or the whole type when it is shorter. Slot and parameter counts come
// from the symbol's own lists, so a later CheckDefinition compares them with what the equations
// actually use.
TDefinitionFields FieldsFromSymbol(const TMathematicalEquation& symbol) {
    const EquationKind library = symbol.Kind;
    if (library != EquationKind::ReactionStep && library != EquationKind::AlgebraicEquation &&
        library != EquationKind::Event)
        throw Error("Only reaction steps, algebraic equations and events can be added to a "
                    "library.");
    TDefinitionFields fields = NewDefinitionFields(library);
    fields.Name = symbol.SymbolType;
    fields.DefaultSymbolName = symbol.SymbolType.substr(0, 3);
    if (library == EquationKind::ReactionStep)
        fields.NumberOfSubstrates = static_cast<int>(symbol.SubstrateSlots.size());
    fields.NumberOfModifiers = static_cast<int>(symbol.ModifierSlots.size());
    fields.NumberOfKineticParameters = static_cast<int>(symbol.LocalParameters.size());
    fields.MathematicalEquation = SwitchNotation(symbol.MathematicalEquation, symbol.SwitcherSlots);
    fields.BiochemicalSwitch = symbol.BiochemicalSwitch;
    fields.Stochasticity = symbol.Stochasticity;
    fields.TriggerEquation = symbol.TriggerEquation;
    fields.ElseEquation = symbol.ElseEquation;
    fields.Priority = symbol.Priority;
    if (library == EquationKind::Event) {
        // Any Execute value other than "Always" becomes "State Transition", the only two values
        // LimitedFields keeps.
        fields.Execute = symbol.Execute == "Always" ? "Always" : "State Transition";
        fields.Delay = symbol.DelayEquation;
        fields.PriorityEquation = symbol.PriorityEquation;
        fields.StateBeforeTime0 = symbol.StateBeforeTime0;
        fields.UseValuesFromTriggerTime = symbol.UseValuesFromTriggerTime;
        fields.Persistent = symbol.Persistent;
    }
    return fields;
}

} // namespace kr
