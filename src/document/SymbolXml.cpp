/*
 * Converts reaction-scheme symbols to and from SymbolData XML nodes with pugixml, and checks
 * stored parameter values. WriteSymbolData writes the common attributes and local parameters, then
 * the part for a reactant, mass action or mathematical equation; each connection is stored as a
 * SymbolID, or 0 when the target does not count as written. Reading has two passes. ReadSymbolData
 * builds a symbol from its node and sizes an equation's slots without targets. ResolveConnections
 * later matches the stored SymbolIDs against the layer's reactants, so it must run after those
 * reactants exist. Lists are read only up to their stored count attribute, and some stored names
 * and values are converted while reading.
 */
#include "document/SymbolXml.h"

#include "document/XmlValues.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <algorithm>

namespace kr {

using namespace xml;

namespace {

// Slots are named by one letter ("SA" .. "SZ"), so no definition has more than 26.
constexpr int MaxSlots = 26;

const char* EquationTypeText(EquationKind kind) {
    switch (kind) {
    case EquationKind::ReactionStep:
        return "Reaction Step";
    case EquationKind::AlgebraicEquation:
        return "Algebraic Equation";
    case EquationKind::Event:
        return "Event";
    default:
        return nullptr;
    }
}

// When options.Written is set, a target counts only if it is in that set. Otherwise any positive
// SymbolID counts. A null target never counts.
bool IsWritten(const TSymbol* target, const TSymbolWriteOptions& options) {
    if (!target) return false;
    if (options.Written) return options.Written->count(target) > 0;
    return target->SymbolID > 0;
}

// A null or unwritten target is stored as SymbolID "0", which the reader treats as an empty slot.
// The node is returned so callers can add slot attributes.
pugi::xml_node WriteReference(pugi::xml_node& list, const char* name, const TReactant* target,
                              const TSymbolWriteOptions& options) {
    pugi::xml_node reference = list.append_child(name);
    if (IsWritten(target, options)) {
        AddAttribute(reference, "SymbolID", target->SymbolID);
        AddAttribute(reference, "SymbolName", target->SymbolName);
    } else {
        AddAttribute(reference, "SymbolID", "0");
    }
    return reference;
}

void WriteReferenceList(pugi::xml_node& symbolData, const char* listName, const char* countName,
                        const char* itemName, const std::vector<TReactant*>& targets,
                        const TSymbolWriteOptions& options) {
    pugi::xml_node list = symbolData.append_child(listName);
    // The count includes null targets; each one still gets an item, so slot positions survive a
    // save and read.
    AddAttribute(list, countName, static_cast<int>(targets.size()));
    for (const TReactant* target : targets)
        WriteReference(list, itemName, target, options);
}

// ReadLocalParameters also accepts the list name ListOfLocalKineticVariables, but this always
// writes ListOfLocalKineticParameters.
void WriteLocalParameters(const TSymbol& symbol, pugi::xml_node& symbolData) {
    pugi::xml_node list = symbolData.append_child("ListOfLocalKineticParameters");
    AddAttribute(list, "NumberOfLocalKineticParameters",
                 static_cast<int>(symbol.LocalParameters.size()));
    for (const TKineticVariable& parameter : symbol.LocalParameters) {
        pugi::xml_node item = list.append_child("LocalKineticParameter");
        AddAttribute(item, "Name", parameter.Name);
        AddAttribute(item, "Value", parameter.Value);
        AddAttribute(item, "AllowMinusQuantity", parameter.AllowMinusQuantity);
    }
}

void WriteReactantPart(const TReactant& reactant, pugi::xml_node& symbolData,
                       const TSymbolWriteOptions& options) {
    // Compartment is written only when the options ask for it, and HasOnlySubstanceUnits only when
    // true. Perturbation points are written only for an "Arbitrary Signal"; the reader accepts
    // them only for that type as well.
    AddTextElement(symbolData, "ReactantType", reactant.ReactantType);
    if (options.WriteCompartment) AddTextElement(symbolData, "Compartment", reactant.Compartment);
    if (reactant.HasOnlySubstanceUnits) AddTextElement(symbolData, "HasOnlySubstanceUnits", "True");
    if (reactant.SymbolType == "Arbitrary Signal") {
        pugi::xml_node list = symbolData.append_child("ListOfPerturbationPoints");
        AddAttribute(list, "NumberOfPerturbationPoints",
                     static_cast<int>(reactant.PerturbationPoints.size()));
        for (const TPerturbationPoint& point : reactant.PerturbationPoints) {
            pugi::xml_node item = list.append_child("PerturbationPoint");
            AddAttribute(item, "Time", point.Time);
            AddAttribute(item, "Value", point.Value);
        }
    }
    if (auto* shortcut = dynamic_cast<const TShortcut*>(&reactant))
        AddTextElement(symbolData, "TargetReactantSymbolType", shortcut->TargetReactantSymbolType);
}

void WriteEquationPart(const TMathematicalEquation& equation, pugi::xml_node& symbolData,
                       const TSymbolWriteOptions& options) {
    // For events, TriggerEquation comes before MathematicalEquation and carries the event
    // attributes. A reaction step writes Trigger and Else equations only when it has a biochemical
    // switch.
    const bool event = equation.Kind == EquationKind::Event;
    if (event) {
        pugi::xml_node trigger =
            AddTextElement(symbolData, "TriggerEquation", equation.TriggerEquation);
        AddAttribute(trigger, "Execute", equation.Execute);
        AddAttribute(trigger, "StateBeforeTime0", equation.StateBeforeTime0);
        AddAttribute(trigger, "UseValuesFromTriggerTime", equation.UseValuesFromTriggerTime);
        AddAttribute(trigger, "Persistent", equation.Persistent);
    }
    pugi::xml_node main =
        AddTextElement(symbolData, "MathematicalEquation", equation.MathematicalEquation);
    if (const char* type = EquationTypeText(equation.Kind)) AddAttribute(main, "Type", type);
    if (equation.Kind == EquationKind::AlgebraicEquation)
        AddAttribute(main, "Priority", equation.Priority);
    if (equation.Kind == EquationKind::ReactionStep) {
        if (equation.BiochemicalSwitch) AddAttribute(main, "BiochemicalSwitch", "True");
        if (equation.Stochasticity) AddAttribute(main, "Stochasticity", "True");
        if (equation.BiochemicalSwitch) {
            AddTextElement(symbolData, "TriggerEquation", equation.TriggerEquation);
            AddTextElement(symbolData, "ElseEquation", equation.ElseEquation);
        }
    }
    if (event) {
        AddTextElement(symbolData, "ElseEquation", equation.ElseEquation);
        AddTextElement(symbolData, "DelayEquation", equation.DelayEquation);
        AddTextElement(symbolData, "PriorityEquation", equation.PriorityEquation);
    }
    // Substrates, modifiers and products are always written, even when empty. Switchers are
    // written only when present, and the reader then gets a count of 0 from the missing list.
    WriteReferenceList(symbolData, "ListOfSubstrates", "NumberOfSubstrates", "Substrate",
                       equation.SubstrateSlots, options);

    pugi::xml_node modifiers = symbolData.append_child("ListOfModifiers");
    AddAttribute(modifiers, "NumberOfModifiers", static_cast<int>(equation.ModifierSlots.size()));
    for (const TModifierSlot& slot : equation.ModifierSlots) {
        pugi::xml_node item = WriteReference(modifiers, "Modifier", slot.Symbol, options);
        AddAttribute(item, "ModifierType", slot.ModifierType);
    }
    if (!equation.SwitcherSlots.empty()) {
        pugi::xml_node switchers = symbolData.append_child("ListOfSwitchers");
        AddAttribute(switchers, "NumberOfSwitchers",
                     static_cast<int>(equation.SwitcherSlots.size()));
        AddAttribute(switchers, "SwitchControl", equation.SwitchControl);
        for (const TSwitcherSlot& slot : equation.SwitcherSlots) {
            pugi::xml_node item = WriteReference(switchers, "Switcher", slot.Symbol, options);
            AddAttribute(item, "SwitchType", slot.SwitchType);
            AddAttribute(item, "HighThreshold", slot.HighThreshold);
            AddAttribute(item, "LowThreshold", slot.LowThreshold);
        }
    }
    WriteReferenceList(symbolData, "ListOfProducts", "NumberOfProducts", "Product",
                       equation.Products, options);
}

// ---- reading ----

std::vector<pugi::xml_node> ElementChildren(const pugi::xml_node& node, int limit) {
    // Collects element children only, skipping text and comment nodes, and stops at `limit`. A
    // count of 2 with three elements yields the first two; a limit of 0 yields none.
    std::vector<pugi::xml_node> result;
    for (pugi::xml_node child = node.first_child();
         child && static_cast<int>(result.size()) < limit; child = child.next_sibling())
        if (child.type() == pugi::node_element) result.push_back(child);
    return result;
}

int ReadSlotCount(const pugi::xml_node& list, const char* countName) {
    // A missing list means no slots. A count above MaxSlots throws before any slot vector is
    // sized.
    if (!list) return 0;
    int count = ReadCount(list, countName);
    if (count > MaxSlots)
        throw Error(std::string("The attribute ") + countName + " exceeds " +
                    std::to_string(MaxSlots) + ": " + std::to_string(count));
    return count;
}

void ReadLocalParameters(TSymbol& symbol, const pugi::xml_node& symbolData) {
    pugi::xml_node list;
    const char* countName = nullptr;
    // If both list names appear, the later one in document order is used, because each match
    // overwrites `list`.
    for (pugi::xml_node child : symbolData.children()) {
        if (std::string_view(child.name()) == "ListOfLocalKineticParameters") {
            list = child;
            countName = "NumberOfLocalKineticParameters";
        } else if (std::string_view(child.name()) == "ListOfLocalKineticVariables") {
            list = child;
            countName = "NumberOfLocalKineticVariables";
        }
    }
    if (!list) return;
    int count = ReadCount(list, countName);
    for (const pugi::xml_node& item : ElementChildren(list, count)) {
        TKineticVariable parameter;
        parameter.Name = ReadText(item, "Name");
        parameter.Value = ReadText(item, "Value");
        parameter.AllowMinusQuantity = ReadBool(item, "AllowMinusQuantity", false);
        // A "Reaction Order" parameter becomes "Coefficient" with value "1" in place of "1.0", and
        // negatives are not allowed for it. The check below runs after this conversion.
        if (parameter.Name == "Reaction Order") {
            parameter.Name = "Coefficient";
            if (parameter.Value == "1.0") parameter.Value = "1";
            parameter.AllowMinusQuantity = false;
        }
        // Throws an Error, which ends reading of the symbol, when the value fails the check.
        CheckStoredValue(parameter, "LocalKineticParameter");
        symbol.LocalParameters.push_back(std::move(parameter));
    }
}

void ReadReactantPart(TReactant& reactant, const pugi::xml_node& symbolData) {
    for (pugi::xml_node child : symbolData.children()) {
        std::string_view name = child.name();
        if (name == "ReactantType")
            reactant.ReactantType = child.text().get();
        else if (name == "Compartment")
            reactant.Compartment = child.text().get();
        else if (name == "HasOnlySubstanceUnits")
            reactant.HasOnlySubstanceUnits = ParseBool(child.text().get(), false);
        else if (name == "ListOfPerturbationPoints" && reactant.SymbolType == "Arbitrary Signal") {
            int count = ReadCount(child, "NumberOfPerturbationPoints");
            for (const pugi::xml_node& item : ElementChildren(child, count)) {
                if (std::string_view(item.name()) != "PerturbationPoint") continue;
                reactant.PerturbationPoints.push_back(
                    {ReadText(item, "Time"), ReadText(item, "Value")});
            }
        }
    }
    auto* shortcut = dynamic_cast<TShortcut*>(&reactant);
    if (!shortcut) return;
    // If several TargetReactantSymbolType elements exist, the last one wins.
    for (pugi::xml_node child : symbolData.children("TargetReactantSymbolType"))
        shortcut->TargetReactantSymbolType = child.text().get();
    if (!shortcut->LocalParameters.empty()) {
        if (shortcut->TargetReactantSymbolType == "Parameter")
            shortcut->LocalParameters[0].Name = "Value";
        else if (shortcut->TargetReactantSymbolType == "Compartment")
            shortcut->LocalParameters[0].Name = "Size";
    }
}

// Keeps an absent attribute (nullopt) apart from one present with an empty value.
std::optional<std::string> OptionalAttribute(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return std::nullopt;
    return std::string(attribute.value());
}

void ReadEquationPart(TMathematicalEquation& equation, const pugi::xml_node& symbolData,
                      const TSymbolReadOptions& options) {
    pugi::xml_node main = symbolData.child("MathematicalEquation");
    // The kind is assigned first, because the Priority read, the legacy-name conversion and the
    // later writing all depend on it.
    AssignEquationKind(equation, options.Directory, OptionalAttribute(main, "Type"),
                       OptionalAttribute(main, "Algebraic"));
    equation.MathematicalEquation = main.text().get();
    equation.BiochemicalSwitch = ReadBool(main, "BiochemicalSwitch", false);
    equation.Stochasticity = ReadBool(main, "Stochasticity", false);
    if (equation.Kind == EquationKind::AlgebraicEquation)
        equation.Priority = ReadIntegerOr(main, "Priority", 0);

    // Without a TriggerEquation, pugixml gives empty text and no attributes, so the defaults
    // apply: Execute "Always", StateBeforeTime0 false, UseValuesFromTriggerTime and Persistent
    // true.
    pugi::xml_node trigger = symbolData.child("TriggerEquation");
    equation.TriggerEquation = trigger.text().get();
    equation.Execute =
        trigger.attribute("Execute") ? trigger.attribute("Execute").value() : "Always";
    if (equation.Execute == "State Transition Only") equation.Execute = "State Transition";
    equation.StateBeforeTime0 = ReadBool(trigger, "StateBeforeTime0", false);
    equation.UseValuesFromTriggerTime = ReadBool(trigger, "UseValuesFromTriggerTime", true);
    equation.Persistent = ReadBool(trigger, "Persistent", true);

    equation.ElseEquation = symbolData.child("ElseEquation").text().get();
    pugi::xml_node delay = symbolData.child("DelayEquation");
    // A missing delay or priority equation reads as "0", while a missing ElseEquation reads as
    // empty text.
    equation.DelayEquation = delay ? delay.text().get() : "0";
    pugi::xml_node priority = symbolData.child("PriorityEquation");
    equation.PriorityEquation = priority ? priority.text().get() : "0";

    pugi::xml_node substrates = symbolData.child("ListOfSubstrates");
    // Substrate slots are only sized here, all null. ResolveConnections fills them by position
    // once the layer's reactants are known.
    equation.SubstrateSlots.assign(
        static_cast<size_t>(ReadSlotCount(substrates, "NumberOfSubstrates")), nullptr);

    pugi::xml_node modifiers = symbolData.child("ListOfModifiers");
    int modifierCount = ReadSlotCount(modifiers, "NumberOfModifiers");
    equation.ModifierSlots.assign(static_cast<size_t>(modifierCount), TModifierSlot{});
    std::vector<pugi::xml_node> modifierItems = ElementChildren(modifiers, modifierCount);
    // Modifier types are matched by position. Slots beyond the stored items keep their default
    // values.
    for (size_t i = 0; i < modifierItems.size(); ++i)
        if (pugi::xml_attribute type = modifierItems[i].attribute("ModifierType"))
            equation.ModifierSlots[i].ModifierType = type.value();

    pugi::xml_node switchers = symbolData.child("ListOfSwitchers");
    int switcherCount = ReadSlotCount(switchers, "NumberOfSwitchers");
    equation.SwitcherSlots.assign(static_cast<size_t>(switcherCount), TSwitcherSlot{});
    equation.SwitchControl = ReadText(switchers, "SwitchControl");
    std::vector<pugi::xml_node> switcherItems = ElementChildren(switchers, switcherCount);
    for (size_t i = 0; i < switcherItems.size(); ++i) {
        TSwitcherSlot& slot = equation.SwitcherSlots[i];
        slot.SwitchType = ReadText(switcherItems[i], "SwitchType");
        slot.HighThreshold = ReadText(switcherItems[i], "HighThreshold");
        slot.LowThreshold = ReadText(switcherItems[i], "LowThreshold");
    }

    // The last argument is true only for a StandardReactionStep.
    if (options.ConvertLegacyNames)
        equation.MathematicalEquation =
            ConvertLegacyNames(equation.MathematicalEquation, equation.LocalParameters,
                               equation.Kind == EquationKind::StandardReactionStep);
    EncodeEquations(equation);
}

// Every candidate holding `id`; SymbolID 0 stands for an empty slot.
std::vector<TReactant*> Matches(const std::vector<TReactant*>& candidates, int id) {
    std::vector<TReactant*> result;
    // An ID of 0 matches nothing, even a candidate whose own SymbolID is 0.
    if (id == 0) return result;
    // Several candidates may share an ID, and every one of them is returned.
    for (TReactant* candidate : candidates)
        if (candidate->SymbolID == id) result.push_back(candidate);
    return result;
}

// Names a stored connection to no symbol of the layer.
void NoteDropped(std::vector<std::string>* dropped, const pugi::xml_node& item,
                 const std::string& owner) {
    // Noting is optional: a null `dropped` skips the message. The element name is lowercased, so a
    // Substrate with ID 7 in reaction R1 gives "The substrate SymbolID 7 of [R1] names no symbol
    // of its layer; ...".
    if (!dropped) return;
    dropped->push_back(std::string("The ") + ToLowerAscii(item.name()) + " SymbolID " +
                       item.attribute("SymbolID").value() + " of [" + owner +
                       "] names no symbol of its layer; the connection was dropped.");
}

void AppendMatches(std::vector<TReactant*>& list, const pugi::xml_node& listNode,
                   const char* countName, const char* itemName,
                   const std::vector<TReactant*>& candidates, std::vector<std::string>* dropped,
                   const std::string& owner) {
    if (!listNode) return;
    int count = ReadCount(listNode, countName);
    // Items are read up to the count attribute, and elements of other names are skipped. An ID of
    // 0 is skipped silently, while an unmatched nonzero ID is noted.
    for (const pugi::xml_node& item : ElementChildren(listNode, count)) {
        if (std::string_view(item.name()) != itemName) continue;
        const int id = ReadInteger(item, "SymbolID");
        std::vector<TReactant*> matches = Matches(candidates, id);
        if (matches.empty() && id != 0) NoteDropped(dropped, item, owner);
        // Each reactant is appended once, even when several items name it or it is already in the
        // list.
        for (TReactant* match : matches)
            if (std::find(list.begin(), list.end(), match) == list.end()) list.push_back(match);
    }
}

TReactant* SlotMatch(const pugi::xml_node& item, const std::vector<TReactant*>& candidates,
                     std::vector<std::string>* dropped, const std::string& owner) {
    // A slot holds one target, so the first match is taken when several candidates share the ID.
    // An ID of 0 or an unmatched ID gives nullptr.
    const int id = ReadInteger(item, "SymbolID");
    std::vector<TReactant*> matches = Matches(candidates, id);
    if (matches.empty() && id != 0) NoteDropped(dropped, item, owner);
    return matches.empty() ? nullptr : matches.front();
}

} // namespace

void CheckStoredValue(const TKineticVariable& parameter, const char* element) {
    const std::string& text = parameter.Value;
    auto place = [&] {
        return std::string(element) + " '" + parameter.Name + "': the attribute Value \"" + text +
               "\"";
    };
    // "unknown" marks a parameter to be estimated, and "NAN", "INF" and "-INF" are initial
    // values a run starts at 0 (an SBML import makes them); these rows hold words.
    if (text == "unknown" || IsNonFiniteText(text)) return;
    // Parameters with these names hold words, so their values are not parsed.
    for (const char* word : {"Reactant Type", "Compartment", "Inverse", "Signal Generator", "Name"})
        if (parameter.Name == word) return;
    std::optional<double> value = ParseNumber(text);
    if (!value) {
        // Only the characters of a number, yet no double holds it: out of range.
        bool numeric = text.find_first_not_of(" +-.0123456789eE") == std::string::npos &&
                       text.find_first_of("0123456789") != std::string::npos;
        throw Error(place() + (numeric ? " is not a finite number." : " is not a number."));
    }
    // A negative value passes only when AllowMinusQuantity is set.
    if (*value < 0.0 && !parameter.AllowMinusQuantity)
        throw Error(place() + " is negative, and AllowMinusQuantity is False.");
}

// pugi::xml_node is a handle, so the node passed by value still writes into the document. The
// reactant test comes first and also covers shortcuts. A mass action adds only substrates and
// products. Other symbols get only the common attributes and local parameters.
void WriteSymbolData(const TSymbol& symbol, pugi::xml_node symbolData,
                     const TSymbolWriteOptions& options) {
    AddAttribute(symbolData, "SymbolType", symbol.SymbolType);
    AddAttribute(symbolData, "SymbolID", symbol.SymbolID);
    AddAttribute(symbolData, "SymbolName", symbol.SymbolName);
    AddAttribute(symbolData, "SymbolSize", symbol.SymbolSize);
    AddAttribute(symbolData, "Left", symbol.Left);
    AddAttribute(symbolData, "Top", symbol.Top);
    WriteLocalParameters(symbol, symbolData);
    if (auto* reactant = dynamic_cast<const TReactant*>(&symbol)) {
        WriteReactantPart(*reactant, symbolData, options);
    } else if (auto* massAction = dynamic_cast<const TMassAction*>(&symbol)) {
        WriteReferenceList(symbolData, "ListOfSubstrates", "NumberOfSubstrates", "Substrate",
                           massAction->Substrates, options);
        WriteReferenceList(symbolData, "ListOfProducts", "NumberOfProducts", "Product",
                           massAction->Products, options);
    } else if (auto* equation = dynamic_cast<const TMathematicalEquation*>(&symbol)) {
        WriteEquationPart(*equation, symbolData, options);
    }
}

std::unique_ptr<TSymbol> ReadSymbolData(const pugi::xml_node& symbolData,
                                        const TSymbolReadOptions& options) {
    std::string symbolType = ReadText(symbolData, "SymbolType");
    // CreateSymbolOfType picks the class from the SymbolType text, and the text is kept on the
    // symbol as read.
    std::unique_ptr<TSymbol> symbol = CreateSymbolOfType(symbolType);
    symbol->SymbolType = symbolType;
    symbol->SymbolID = ReadInteger(symbolData, "SymbolID");
    symbol->SymbolName = ReadText(symbolData, "SymbolName");
    symbol->SymbolSize = ReadInteger(symbolData, "SymbolSize");
    // A SymbolSize of 0 or below, such as 0, throws and stops the read.
    if (symbol->SymbolSize <= 0)
        throw Error("The attribute SymbolSize of SymbolData must be positive: " +
                    std::to_string(symbol->SymbolSize));
    symbol->Left = ReadInteger(symbolData, "Left");
    symbol->Top = ReadInteger(symbolData, "Top");
    ReadLocalParameters(*symbol, symbolData);
    // Mass-action lists are not read here; ResolveConnections fills them later from the same node.
    if (auto* reactant = dynamic_cast<TReactant*>(symbol.get()))
        ReadReactantPart(*reactant, symbolData);
    else if (auto* equation = dynamic_cast<TMathematicalEquation*>(symbol.get()))
        ReadEquationPart(*equation, symbolData, options);
    return symbol;
}

// `candidates` are the reactants a stored SymbolID may name. A mass action appends every matching
// reactant. An equation fills its slots by position, up to the sizes ReadEquationPart gave them,
// from the first elements of each list, whatever their names.
void ResolveConnections(TReactionScheme& scheme, TReaction& reaction,
                        const pugi::xml_node& symbolData, const std::vector<TReactant*>& candidates,
                        std::vector<std::string>* dropped) {
    const std::string& owner = reaction.SymbolName;
    if (auto* massAction = dynamic_cast<TMassAction*>(&reaction)) {
        AppendMatches(massAction->Substrates, symbolData.child("ListOfSubstrates"),
                      "NumberOfSubstrates", "Substrate", candidates, dropped, owner);
        AppendMatches(massAction->Products, symbolData.child("ListOfProducts"), "NumberOfProducts",
                      "Product", candidates, dropped, owner);
        return;
    }
    auto* equation = dynamic_cast<TMathematicalEquation*>(&reaction);
    if (!equation) return;
    std::vector<pugi::xml_node> items = ElementChildren(
        symbolData.child("ListOfSubstrates"), static_cast<int>(equation->SubstrateSlots.size()));
    for (size_t i = 0; i < items.size(); ++i)
        equation->SubstrateSlots[i] = SlotMatch(items[i], candidates, dropped, owner);
    items = ElementChildren(symbolData.child("ListOfModifiers"),
                            static_cast<int>(equation->ModifierSlots.size()));
    for (size_t i = 0; i < items.size(); ++i)
        equation->ModifierSlots[i].Symbol = SlotMatch(items[i], candidates, dropped, owner);
    items = ElementChildren(symbolData.child("ListOfSwitchers"),
                            static_cast<int>(equation->SwitcherSlots.size()));
    for (size_t i = 0; i < items.size(); ++i)
        equation->SwitcherSlots[i].Symbol = SlotMatch(items[i], candidates, dropped, owner);

    // Products are gathered once each and then appended only if not already present.
    std::vector<TReactant*> products;
    AppendMatches(products, symbolData.child("ListOfProducts"), "NumberOfProducts", "Product",
                  candidates, dropped, owner);
    for (TReactant* product : products) {
        if (std::find(equation->Products.begin(), equation->Products.end(), product) !=
            equation->Products.end())
            continue;
        equation->Products.push_back(product);
        // Each product newly added to an algebraic equation is bound to it once. For example,
        // stored products 4, 4 and 9 give two Bind calls, one for 4 and one for 9.
        if (equation->Kind == EquationKind::AlgebraicEquation) scheme.Bind(*product, *equation);
    }
}

} // namespace kr
