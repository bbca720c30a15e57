/*
 * Reads an SBML text into typed lists of unit definitions, compartments, species, parameters,
 * function definitions, initial assignments, rules, reactions and events. ReadText clears
 * everything, checks size and XML form, and hands the parsed document to ReadDocument, which
 * checks the root, level, namespace and package elements before ReadModelLists. The lists are read
 * in dependency order: later readers look up earlier results through the Find methods, and rules
 * link themselves to the compartments, species and parameters they set. Every fatal problem goes
 * through Refuse, which logs a line into Information and throws, so a failed read stops at the
 * first error. Notes and warnings collect in the same Information log.
 */
#include "exchange/SBMLComponents.h"

#include "platform/NumberFormat.h"
#include "platform/XmlLayout.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace kr {

namespace {

// The array order is the mapping itself: mode value m has text ModeTexts[m], and
// SBMLParameterModeFromText relies on the same order.
const char* const ModeTexts[] = {"Incorporate", "NonConstantParameters", "AllParameters"};

// Depth of the element tree below `node`, counted without recursion.
int TreeDepth(pugi::xml_node node, int limit) {
    // Walks the tree depth first with an explicit stack of parent links. `node` itself is not
    // counted, so a math element holding apply, which holds ci, has depth 2.
    int deepest = 0;
    int depth = 0;
    pugi::xml_node current = node.first_child();
    if (!current) return 0;
    depth = 1;
    while (current) {
        deepest = std::max(deepest, depth);
        // Stops as soon as the limit is exceeded, so a very deep tree is not walked to its end.
        if (deepest > limit) return deepest;
        if (current.first_child()) {
            current = current.first_child();
            ++depth;
            continue;
        }
        // Climbs until it reaches an ancestor with a next sibling, or gets back to `node`, which
        // ends the walk.
        while (current && !current.next_sibling() && current != node) {
            current = current.parent();
            --depth;
        }
        if (!current || current == node || depth <= 0) break;
        current = current.next_sibling();
    }
    return deepest;
}

bool StartsWith(const std::string& text, const char* prefix) {
    // rfind anchored at position 0 only tests the prefix and never scans the rest of the text.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

const char* SBMLParameterModeText(SBMLParameterMode mode) {
    return ModeTexts[static_cast<int>(mode)];
}

std::optional<SBMLParameterMode> SBMLParameterModeFromText(const std::string& text) {
    // Matching is exact and case sensitive. An unknown text gives nullopt.
    for (int m = 0; m < 3; ++m)
        if (text == ModeTexts[m]) return static_cast<SBMLParameterMode>(m);
    return std::nullopt;
}

TSBMLComponents::TSBMLComponents(TSBMLInformation& information, TRandomGenerator& random)
    : Information(information), Random(random) {}

TSBMLComponents::~TSBMLComponents() = default;

void TSBMLComponents::SetMode(SBMLParameterMode mode) {
    Mode = mode;
    ImportMode = SBMLParameterModeText(mode);
}

void TSBMLComponents::Clear() {
    // document_ is reset last here. Nodes handed out, such as by FunctionDefinitionMath, point
    // into it and are valid only until this reset.
    Model.reset();
    UnitDefinitions.clear();
    FunctionDefinitions.clear();
    Rules.clear();
    InitialAssignments.clear();
    Compartments.clear();
    Parameters.clear();
    Species.clear();
    Reactions.clear();
    Events.clear();
    RuleIndex = 0;
    resolved_.clear();
    resolving_.clear();
    document_.reset();
}

void TSBMLComponents::Refuse(const std::string& line, const char* shortError) {
    // Logs first and then throws, so callers never continue after a Refuse.
    Information.Error(line);
    throw SBMLImportError(shortError);
}

// Unlike Refuse, this only logs, and reading goes on.
void TSBMLComponents::ReportError(const std::string& line) {
    Information.Error(line);
}

pugi::xml_node TSBMLComponents::FunctionDefinitionMath(std::string_view id) const {
    // Each lookup is a linear search, and the first element with a matching id wins when ids
    // repeat.
    for (const auto& f : FunctionDefinitions)
        if (f->Id == id) return f->Math();
    return {};
}

TSBMLCompartment* TSBMLComponents::FindCompartment(const std::string& id) const {
    for (const auto& c : Compartments)
        if (c->Id == id) return c.get();
    return nullptr;
}

TSBMLSpecies* TSBMLComponents::FindSpecies(const std::string& id) const {
    for (const auto& s : Species)
        if (s->Id == id) return s.get();
    return nullptr;
}

TSBMLParameter* TSBMLComponents::FindParameter(const std::string& id) const {
    for (const auto& p : Parameters)
        if (p->Id == id) return p.get();
    return nullptr;
}

TSBMLFunctionDefinition* TSBMLComponents::FindFunction(const std::string& id) const {
    for (const auto& f : FunctionDefinitions)
        if (f->Id == id) return f.get();
    return nullptr;
}

TSBMLRule* TSBMLComponents::FindRule(const std::string& variable) const {
    for (const auto& r : Rules)
        if (r->Kind != SBMLRuleKind::Algebraic && r->Variable == variable) return r.get();
    return nullptr;
}

TSBMLInitialAssignment* TSBMLComponents::FindInitialAssignment(const std::string& symbol) const {
    for (const auto& a : InitialAssignments)
        if (a->Symbol == symbol) return a.get();
    return nullptr;
}

void TSBMLComponents::CheckMathDepth(const TSBMLBase& owner, pugi::xml_node math) {
    // Deep math is refused before conversion, so such a tree is never handed to InfixFromMathML.
    if (TreeDepth(math, MaxMathDepth) > MaxMathDepth)
        Refuse("Error: The mathematical equation of [" + owner.Name +
                   "] is nested too deeply to be read.",
               SBMLErrors::UnsupportedFunctions);
}

std::string TSBMLComponents::Convert(TSBMLMathBase& element, pugi::xml_node math) {
    CheckMathDepth(element, math);
    // Cleared first, so the list reflects only the math converted by this call.
    element.ReferencedIdentifiers.clear();
    return element.InfixFromMathML(math);
}

void TSBMLComponents::ReadText(const std::string& text, const std::string& fileName) {
    Clear();
    Information.Clear();
    fileName_ = fileName;
    Information.Note("Since WinKINO-RAX does not support all the specification of SBML, it is "
                     "not always said to possible completely reproducing the model described in "
                     "SBML.");
    Information.Note("The concentration and time are treated as non-dimensional number in "
                     "WinKINO-RAX, and then the definitions of the unit are set to default. "
                     "Moreover, the initial amounts are converted to the initial concentration.");
    Information.Note("Please modify the imported reaction scheme as needs come up.");
    Information.Note("");
    // The size is checked before parsing, so an oversized text is never loaded. The MB count in
    // the message is rounded down by integer division.
    if (text.size() > MaxSBMLDocumentBytes)
        Refuse("Error: The file [" + fileName + "] is larger than " +
                   std::to_string(MaxSBMLDocumentBytes / (1024 * 1024)) +
                   " MB and is not read as an SBML document.",
               SBMLErrors::CannotRead);
    // The parsed tree stays in the member document_, since the components keep nodes into it.
    pugi::xml_parse_result parsed = document_.load_buffer(text.data(), text.size());
    if (!parsed)
        Refuse("Error: The file [" + fileName + "] is not an XML document (" +
                   XmlParseFailureText(parsed, text.size()) + ").",
               SBMLErrors::CannotRead);
    ReadDocument(document_);
}

void TSBMLComponents::ReadDocument(pugi::xml_document& document) {
    pugi::xml_node root = document.document_element();
    std::string rootName = root.name();
    // A SED-ML root gets its own message before the general SBML root check.
    if (rootName == "sedML")
        Refuse("Error: WinKINO-RAX does not support SED-ML, we will support SED-ML in the next "
               "version.",
               SBMLErrors::UnsupportedFunction);
    if (rootName != "sbml")
        Refuse("Error: The file [" + fileName_ + "] is not an SBML document (root element [" +
                   rootName + "]).",
               SBMLErrors::CannotRead);
    auto level = ParseInteger(root.attribute("level").value());
    // A missing or non-integer level attribute is refused the same way as level 1.
    if (!level || *level < 2)
        Refuse("Error: WinKINO-RAX supports SBML level 2 or higher.",
               SBMLErrors::UnsupportedVersion);
    level_ = static_cast<int>(*level);
    // The namespace tells the level the elements are written in; a document whose
    // namespace is not SBML is not read as SBML.
    std::string xmlns = root.attribute("xmlns").value();
    // Only the namespace prefix is compared, so any level or version suffix is accepted here.
    if (!StartsWith(xmlns, "http://www.sbml.org/sbml/level"))
        Refuse("Error: The namespace [" + xmlns + "] of the document is not an SBML namespace.",
               SBMLErrors::UnsupportedVersion);
    if (level_ > 3)
        Refuse("Error: WinKINO-RAX supports SBML level 2 or higher.",
               SBMLErrors::UnsupportedVersion);

    pugi::xml_node model = root.child("model");
    if (!model) Refuse("Error: The SBML document has no model.", SBMLErrors::CannotRead);
    Model = std::make_unique<TSBMLModel>();
    std::string fileStem = std::filesystem::path(fileName_).stem().string();
    // The model is named after the file stem, or after the whole file name when the stem is empty.
    Model->ReadFromXml(model, fileStem.empty() ? fileName_ : fileStem);
    for (pugi::xml_node child : model.children()) {
        std::string name = child.name();
        // Package elements are detected by their prefix on the model's direct children only.
        if (StartsWith(name, "comp:"))
            Refuse("Error: WinKINO-RAX does not support Hierarchical Model Composition.",
                   SBMLErrors::UnsupportedFunction);
        if (StartsWith(name, "fbc:"))
            Refuse("Error: WinKINO-RAX does not support Flux Balance Constraints.",
                   SBMLErrors::UnsupportedFunction);
        if (StartsWith(name, "qual:"))
            Refuse("Error: WinKINO-RAX does not support Qualitative Models.",
                   SBMLErrors::UnsupportedFunction);
    }
    ReadModelLists(model);
}

void TSBMLComponents::ReadModelLists(pugi::xml_node model) {
    // Level 3 gives stoichiometries by initial assignments and rules to reference ids.
    speciesReferenceIds_.clear();
    // Reference ids are gathered before ReadRules, so a rule whose variable is only a species
    // reference id is not refused as undefined.
    for (pugi::xml_node reaction : model.child("listOfReactions").children("reaction"))
        for (const char* list : {"listOfReactants", "listOfProducts"})
            for (pugi::xml_node reference : reaction.child(list).children("speciesReference"))
                if (pugi::xml_attribute id = reference.attribute("id"))
                    speciesReferenceIds_.insert(id.value());
    ReadUnitDefinitions(model.child("listOfUnitDefinitions"));
    // Compartments come before species because ReadSpecies looks up each species' compartment.
    ReadCompartments(model.child("listOfCompartments"));
    ReadSpecies(model.child("listOfSpecies"));
    ReadParameters(model.child("listOfParameters"));
    ReadFunctionDefinitions(model.child("listOfFunctionDefinitions"));
    ReadInitialAssignments(model.child("listOfInitialAssignments"));
    ReadRules(model.child("listOfRules"));
    // This needs the rule links and initial assignments read above. ResolveValues and
    // ReadReactions then run on the complete lists.
    DecideCompartmentSymbols();
    ResolveValues();
    ReadReactions(model.child("listOfReactions"));
    ReadEvents(model.child("listOfEvents"));
    // Constraints are not read at all, only reported.
    if (model.child("listOfConstraints")) {
        Information.Warning("The SBML document contains Constraints that were ignored. Please "
                            "modify the imported reaction scheme as needs come up.");
        Information.Note("");
    }
}

void TSBMLComponents::ReadUnitDefinitions(pugi::xml_node list) {
    for (pugi::xml_node element : list.children("unitDefinition")) {
        auto definition = std::make_unique<TSBMLUnitDefinition>();
        definition->ReadFromXml(element);
        Information.Note("Unit definition: " + definition->Name);
        for (const TSBMLUnit& u : definition->Units)
            Information.Note("Unit: kind = " + u.Kind + ", exponent = " +
                             FormatGeneral(u.Exponent) + ", scale = " + std::to_string(u.Scale) +
                             ", multiplier = " + FormatGeneral(u.Multiplier));
        UnitDefinitions.push_back(std::move(definition));
    }
}

void TSBMLComponents::ReadCompartments(pugi::xml_node list) {
    for (pugi::xml_node element : list.children("compartment")) {
        auto compartment = std::make_unique<TSBMLCompartment>();
        compartment->ReadFromXml(element);
        if (compartment->Id.empty())
            Refuse("Error: A compartment has no id.", SBMLErrors::IncorrectValue);
        // The given size is noted before the check below, which can replace it.
        if (IsGiven(compartment->Size))
            Information.Note("The size of the compartment [" + compartment->Name + "] is " +
                             FormatGeneral(compartment->Size) + ". Unit: " + compartment->Units);
        // The negated test also catches NaN, so a missing, zero, negative or NaN size becomes 1.0.
        if (!(compartment->Size > 0.0)) {
            compartment->Size = 1.0;
            Information.Warning("The size of the compartment [" + compartment->Name +
                                "] is not defined. The value is set to 1.0.");
        }
        Compartments.push_back(std::move(compartment));
    }
}

void TSBMLComponents::ReadSpecies(pugi::xml_node list) {
    for (pugi::xml_node element : list.children("species")) {
        auto species = std::make_unique<TSBMLSpecies>();
        species->ReadFromXml(element);
        if (species->Id.empty()) Refuse("Error: A species has no id.", SBMLErrors::IncorrectValue);
        // An empty or unknown compartment reference is refused, which requires compartments to be
        // read first.
        if (!FindCompartment(species->Compartment))
            Refuse("Error: The compartment [" + species->Compartment + "] of the species [" +
                       species->Name + "] is not defined.",
                   SBMLErrors::IncorrectValue);
        if (IsGiven(species->InitialAmount))
            Information.Note("The initial amount of the species [" + species->Name + "] is " +
                             FormatGeneral(species->InitialAmount) +
                             ". Unit: " + species->SubstanceUnits);
        if (IsGiven(species->InitialConcentration))
            Information.Note("The initial concentration of the species [" + species->Name +
                             "] is " + FormatGeneral(species->InitialConcentration) + ".");
        Species.push_back(std::move(species));
    }
}

void TSBMLComponents::ReadParameters(pugi::xml_node list) {
    for (pugi::xml_node element : list.children("parameter")) {
        auto parameter = std::make_unique<TSBMLParameter>();
        parameter->ReadFromXml(element);
        if (parameter->Id.empty())
            Refuse("Error: A global kinetic parameter has no id.", SBMLErrors::IncorrectValue);
        // An empty value is allowed. Otherwise the value must parse as a number or be INF, -INF or
        // NAN in any letter case.
        if (!parameter->Value.empty() && !ParseNumber(parameter->Value) &&
            ToUpperAscii(parameter->Value) != "INF" && ToUpperAscii(parameter->Value) != "-INF" &&
            ToUpperAscii(parameter->Value) != "NAN")
            Refuse("Error: The value [" + parameter->Value + "] of the global kinetic parameter [" +
                       parameter->Name + "] is an incorrect value.",
                   SBMLErrors::IncorrectValue);
        Parameters.push_back(std::move(parameter));
    }
}

void TSBMLComponents::ReadFunctionDefinitions(pugi::xml_node list) {
    for (pugi::xml_node element : list.children("functionDefinition")) {
        auto function = std::make_unique<TSBMLFunctionDefinition>();
        // The environment is set before ReadFromXml, so it is already in place while the element
        // is read.
        function->SetEnvironment(this);
        function->ReadFromXml(element);
        // Only a lambda directly under the math element is accepted.
        if (!function->Math().child("lambda"))
            Refuse("Error: The function definition [" + function->Name + "] has no lambda.",
                   SBMLErrors::UnsupportedFunctions);
        FunctionDefinitions.push_back(std::move(function));
    }
}

void TSBMLComponents::ReadInitialAssignments(pugi::xml_node list) {
    for (pugi::xml_node element : list.children("initialAssignment")) {
        auto assignment = std::make_unique<TSBMLInitialAssignment>(*this);
        assignment->ReadFromXml(element);
        if (!assignment->Math())
            Refuse("Error: The initial assignment of [" + assignment->Symbol + "] has no math.",
                   SBMLErrors::IncorrectValue);
        InitialAssignments.push_back(std::move(assignment));
    }
}

void TSBMLComponents::ReadRules(pugi::xml_node list) {
    int position = 0;
    for (pugi::xml_node element : list.children()) {
        std::string name = element.name();
        // Other children of the list are skipped without using up a position.
        if (name != "assignmentRule" && name != "rateRule" && name != "algebraicRule") continue;
        auto rule = std::make_unique<TSBMLRule>(*this);
        rule->ReadFromXml(element);
        // Positions count only the three rule kinds read, starting at 1.
        rule->Position = ++position;
        if (!rule->Math())
            Refuse("Error: The rule definition [" + rule->Variable + "] has no math.",
                   SBMLErrors::IncorrectValue);
        if (rule->Kind != SBMLRuleKind::Algebraic) {
            TSBMLCompartment* c = FindCompartment(rule->Variable);
            TSBMLSpecies* s = FindSpecies(rule->Variable);
            TSBMLParameter* p = FindParameter(rule->Variable);
            // A variable may name a compartment, species, parameter or species reference. If an id
            // matches more than one kind, the rule is linked to each of them.
            if (!c && !s && !p && !speciesReferenceIds_.count(rule->Variable))
                Refuse("Error: The variable [" + rule->Variable +
                           "] of the rule definition is not defined.",
                       SBMLErrors::IncorrectValue);
            // The raw pointers stay valid after the move into Rules because the rule lives on the
            // heap.
            if (c) c->Rule = rule.get();
            if (s) s->Rule = rule.get();
            if (p) p->Rule = rule.get();
        }
        Rules.push_back(std::move(rule));
    }
}

// The one constant compartment of size 1 stands for no compartment at all.
void TSBMLComponents::DecideCompartmentSymbols() {
    // Example: one constant compartment of size 1 with no rule and no initial assignment gives
    // HasSymbol false. Size 2, or a second compartment, makes every compartment keep a symbol.
    bool single = Compartments.size() == 1 && Compartments[0]->Constant &&
                  Compartments[0]->Size == 1.0 && !Compartments[0]->Rule &&
                  !FindInitialAssignment(Compartments[0]->Id);
    for (const auto& c : Compartments)
        c->HasSymbol = !single;
}

} // namespace kr
