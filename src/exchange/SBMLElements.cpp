/*
 * Reads the attributes of each SBML element from the pugixml tree into its element object, filling
 * in the defaults the document leaves out, and supplies the hooks the MathML converter calls for
 * every identifier and operand. Initial assignments replace identifiers with initial values
 * fetched from the owning TSBMLComponents, which may resolve other assignments and assignment
 * rules on the way, and they record whether the formula depends on anything that changes during a
 * run. Rules, events and event assignments pass identifiers to the owner's ClassifyIdentifier with
 * their own message texts and collect the modifiers it appends. Lookups only find elements that
 * the owner has already read into its lists.
 */
#include "exchange/SBMLElements.h"

#include "exchange/SBMLComponents.h"
#include "platform/NumberFormat.h"

namespace kr {

namespace {

// The name falls back to the id, so an element without a name is shown by its id; both stay empty
// when the element has neither attribute.
void ReadIdAndName(TSBMLBase& element, pugi::xml_node node) {
    element.Id = node.attribute("id").value();
    element.Name = node.attribute("name").value();
    if (element.Name.empty()) element.Name = element.Id;
}

// A number attribute; absent, or one of the special values of XML Schema ("INF",
// "-INF", "NaN"), it takes the fallback. Any other text that is not a number is refused.
double RealAttribute(pugi::xml_node node, const char* name, double fallback) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return fallback;
    std::optional<double> value = ParseNumber(attribute.value());
    if (value) return *value;
    std::string text = attribute.value();
    // "+INF" is accepted here as well. These values count as not given and are never refused.
    if (text == "INF" || text == "-INF" || text == "NaN" || text == "+INF") return fallback;
    std::string id = node.attribute("id").value();
    // Species references are named by their species attribute, because they often have no id. For
    // example, stoichiometry="two" on a reference to A gives: The attribute [stoichiometry] of the
    // speciesReference [A] is "two", which is not a number.
    if (id.empty()) id = node.attribute("species").value();
    throw SBMLValueError("Error: The attribute [" + std::string(name) + "] of the " + node.name() +
                         (id.empty() ? std::string() : " [" + id + "]") + " is \"" + text +
                         "\", which is not a number.");
}

// Only the XML Schema spellings are read. Any other text, such as "yes", quietly takes the
// fallback and is not refused.
bool BoolAttribute(pugi::xml_node node, const char* name, bool fallback) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return fallback;
    std::string text = attribute.value();
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return fallback;
}

// Decides whether a substituted value can go in bare. For example, "2.5" is inserted as it is,
// while "-3" becomes "(-3)", so x^2 turns into (-3)^2 and not -3^2.
bool IsNonNegativeNumber(const std::string& text) {
    auto value = ParseNumber(text);
    return value && *value >= 0.0;
}

} // namespace

void TSBMLModel::ReadFromXml(pugi::xml_node element, const std::string& fileName) {
    ReadIdAndName(*this, element);
    if (Id.empty()) Id = fileName;
    if (Name.empty()) Name = fileName;
    // The attribute stays empty when it is absent, and empty means the model has no conversion
    // factor.
    ConversionFactor = element.attribute("conversionFactor").value();
}

void TSBMLUnitDefinition::ReadFromXml(pugi::xml_node element) {
    ReadIdAndName(*this, element);
    for (pugi::xml_node unit : element.child("listOfUnits").children("unit")) {
        TSBMLUnit u;
        u.Kind = unit.attribute("kind").value();
        // A missing exponent or multiplier gives 0 rather than the neutral 1. A scale that is not
        // an integer also gives 0, without any refusal.
        u.Exponent = RealAttribute(unit, "exponent", 0.0);
        u.Scale = static_cast<int>(ParseInteger(unit.attribute("scale").value()).value_or(0));
        u.Multiplier = RealAttribute(unit, "multiplier", 0.0);
        Units.push_back(u);
    }
}

void TSBMLFunctionDefinition::ReadFromXml(pugi::xml_node element) {
    TSBMLMathBase::ReadFromXml(element);
    // Blanks around each ci text are trimmed. An empty ci still adds an empty entry, so the
    // positions keep matching the order of the lambda arguments.
    for (pugi::xml_node bvar : Math().child("lambda").children("bvar")) {
        std::string name = bvar.child_value("ci");
        size_t b = name.find_first_not_of(" \t\r\n");
        size_t e = name.find_last_not_of(" \t\r\n");
        BoundVariables.push_back(b == std::string::npos ? "" : name.substr(b, e - b + 1));
    }
}

void TSBMLCompartment::ReadFromXml(pugi::xml_node element) {
    ReadIdAndName(*this, element);
    SpatialDimensions = RealAttribute(element, "spatialDimensions", 3.0);
    // Level 1 documents and some writers call the size "volume".
    Size = RealAttribute(element, "size", RealAttribute(element, "volume", FormulaFailureValue));
    Units = element.attribute("units").value();
    Constant = BoolAttribute(element, "constant", true);
}

void TSBMLSpecies::ReadFromXml(pugi::xml_node element) {
    ReadIdAndName(*this, element);
    Compartment = element.attribute("compartment").value();
    InitialAmount = RealAttribute(element, "initialAmount", FormulaFailureValue);
    // The "substance" default is replaced only when the attribute is present, even if its value is
    // empty.
    if (pugi::xml_attribute units = element.attribute("substanceUnits"))
        SubstanceUnits = units.value();
    HasOnlySubstanceUnits = BoolAttribute(element, "hasOnlySubstanceUnits", false);
    BoundaryCondition = BoolAttribute(element, "boundaryCondition", false);
    Constant = BoolAttribute(element, "constant", false);
    // Amount and concentration are both kept, as FormulaFailureValue when absent. Which of the two
    // becomes the species value is decided once all elements have been read.
    InitialConcentration = RealAttribute(element, "initialConcentration", FormulaFailureValue);
    ConversionFactor = element.attribute("conversionFactor").value();
}

void TSBMLParameter::ReadFromXml(pugi::xml_node element) {
    ReadIdAndName(*this, element);
    pugi::xml_attribute value = element.attribute("value");
    // The value is kept as text, so that an empty text (not given) can be told apart from "0".
    Value = value ? value.value() : "";
    Units = element.attribute("units").value();
    Constant = BoolAttribute(element, "constant", true);
}

TSBMLFormulaElement::TSBMLFormulaElement(TSBMLComponents& owner)
    : TSBMLMathBase(&owner), owner_(owner) {}

void TSBMLInitialAssignment::ReadFromXml(pugi::xml_node element) {
    TSBMLMathBase::ReadFromXml(element);
    Symbol = element.attribute("symbol").value();
}

// Works in two passes. The first pass only sets ReadsVariables: a rule variable counts when its
// rule is linked or is a rate rule, a compartment or parameter counts when it is not constant, and
// a species counts unless it is constant or a boundary condition. The second pass substitutes the
// initial value. Negative values and formula texts are wrapped in parentheses; for example, a
// parameter with value "-2" becomes "(-2)". A value that fails gives an empty text, and an unknown
// identifier such as a bound variable is returned unchanged.
std::string TSBMLInitialAssignment::MapIdentifier(const std::string& text) {
    if (TSBMLRule* rule = owner_.FindRule(text)) {
        ReadsVariables = ReadsVariables || rule->Linked || rule->Kind == SBMLRuleKind::Rate;
    } else if (TSBMLCompartment* c = owner_.FindCompartment(text)) {
        ReadsVariables = ReadsVariables || !c->Constant;
    } else if (TSBMLParameter* p = owner_.FindParameter(text)) {
        ReadsVariables = ReadsVariables || !p->Constant;
    } else if (TSBMLSpecies* s = owner_.FindSpecies(text)) {
        ReadsVariables = ReadsVariables || !(s->Constant || s->BoundaryCondition);
    }
    if (TSBMLRule* rule = owner_.FindRule(text); rule && rule->Kind == SBMLRuleKind::Assignment) {
        // Depth + 1 tracks how deeply evaluations nest through rule variables.
        std::string value = owner_.RuleInitialValue(*rule, Depth + 1);
        if (value == FormulaFailureMarker()) return "";
        return IsNonNegativeNumber(value) ? value : "(" + value + ")";
    }
    if (TSBMLCompartment* compartment = owner_.FindCompartment(text)) {
        double size = owner_.CompartmentSize(*compartment);
        std::string value = FormatGeneral(size);
        return size >= 0.0 ? value : "(" + value + ")";
    }
    if (TSBMLParameter* parameter = owner_.FindParameter(text)) {
        std::string value = owner_.ParameterValueText(*parameter);
        if (value.empty() || value == FormulaFailureMarker()) return "";
        return IsNonNegativeNumber(value) ? value : "(" + value + ")";
    }
    if (TSBMLSpecies* species = owner_.FindSpecies(text)) {
        std::string value = owner_.SpeciesValueText(*species);
        return IsNonNegativeNumber(value) ? value : "(" + value + ")";
    }
    return text;
}

// The time symbol is replaced by 0, its value at the start, and its use marks the formula as
// reading variables.
std::string TSBMLInitialAssignment::MapSymbol(const std::string& text, pugi::xml_node element) {
    std::string mapped = TSBMLMathBase::MapSymbol(text, element);
    if (mapped != "Time") return mapped;
    ReadsVariables = true;
    return "0";
}

void TSBMLRule::ReadFromXml(pugi::xml_node element) {
    TSBMLMathBase::ReadFromXml(element);
    ElementName = element.name();
    // Any element name other than rateRule or algebraicRule is treated as an assignment rule.
    Kind = ElementName == "rateRule"        ? SBMLRuleKind::Rate
           : ElementName == "algebraicRule" ? SBMLRuleKind::Algebraic
                                            : SBMLRuleKind::Assignment;
    Variable = element.attribute("variable").value();
}

// In Evaluation use, only constant compartments and parameters become numbers; non-constant ones
// give an empty text, and all other identifiers stay as written. Algebraic rules show species as
// [Name] for the information lines. Every other case goes to ClassifyIdentifier with the rule's
// own message texts.
std::string TSBMLRule::MapIdentifier(const std::string& text) {
    if (Use == SBMLFormulaUse::Evaluation) {
        // Only constants have a value before the run.
        if (TSBMLCompartment* compartment = owner_.FindCompartment(text)) {
            if (!compartment->Constant) return "";
            std::string value = FormatGeneral(owner_.CompartmentSize(*compartment));
            return IsNonNegativeNumber(value) ? value : "(" + value + ")";
        }
        if (TSBMLParameter* parameter = owner_.FindParameter(text)) {
            std::string value = parameter->Constant ? owner_.ParameterValueText(*parameter) : "";
            if (value.empty() || value == FormulaFailureMarker()) return "";
            return IsNonNegativeNumber(value) ? value : "(" + value + ")";
        }
        return text;
    }
    if (Kind == SBMLRuleKind::Algebraic) {
        if (TSBMLSpecies* species = owner_.FindSpecies(text)) return "[" + species->Name + "]";
        return text;
    }
    return owner_.ClassifyIdentifier(
        text, {"] in the rule definition [" + Variable, "Error: The global kinetic parameter ["},
        Modifiers);
}

void TSBMLRule::NoteOperand(const std::string& text) {
    // ReferencedIdentifiers is a set, so an operand that is read several times is recorded once.
    ReferencedIdentifiers.insert(text);
}

void TSBMLReactionSpecies::ReadFromXml(pugi::xml_node element) {
    ReadIdAndName(*this, element);
    Species = element.attribute("species").value();
    // Level 2 gives 1 when the attribute is absent; Level 3 leaves it open, and 1 is the
    // only reading that keeps such a reaction meaningful.
    Stoichiometry = RealAttribute(element, "stoichiometry", 1.0);
    Constant = BoolAttribute(element, "constant", true);
    // This is a null node when the reference has no stoichiometryMath child.
    StoichiometryMath = element.child("stoichiometryMath");
}

// Searches linearly and returns the first local parameter with that id, or nullptr when there is
// none.
const TSBMLParameter* TSBMLReaction::Local(const std::string& id) const {
    for (const auto& p : LocalParameters)
        if (p->Id == id) return p.get();
    return nullptr;
}

void TSBMLReaction::NoteOperand(const std::string& text) {
    ReferencedIdentifiers.insert(text);
}

void TSBMLEventAssignment::ReadFromXml(pugi::xml_node element) {
    TSBMLMathBase::ReadFromXml(element);
    Variable = element.attribute("variable").value();
}

std::string TSBMLEventAssignment::MapIdentifier(const std::string& text) {
    // Event assignments name themselves "E_" plus the variable and use the lead for a kinetic
    // parameter, where rules use the lead for a global kinetic parameter.
    return owner_.ClassifyIdentifier(
        text, {"] in the event assignment [E_" + Variable, "Error: The kinetic parameter ["},
        Modifiers);
}

void TSBMLEventAssignment::NoteOperand(const std::string& text) {
    ReferencedIdentifiers.insert(text);
}

std::string TSBMLEvent::MapIdentifier(const std::string& text) {
    // The event is named by its Name, which falls back to its id.
    return owner_.ClassifyIdentifier(
        text, {"] in the event [" + Name, "Error: The kinetic parameter ["}, Modifiers);
}

void TSBMLEvent::NoteOperand(const std::string& text) {
    ReferencedIdentifiers.insert(text);
}

} // namespace kr
