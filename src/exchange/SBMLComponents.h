#pragma once

#include "exchange/SBMLElements.h"
#include "exchange/SBMLInformation.h"

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kr {

class TRandomGenerator;

// How global parameters of the document end up in the scheme.
enum class SBMLParameterMode { Incorporate = 0, NonConstantParameters = 1, AllParameters = 2 };

// "Incorporate", "NonConstantParameters", "AllParameters".
const char* SBMLParameterModeText(SBMLParameterMode mode);
// The mode of a settings text (exact spelling), or nothing.
std::optional<SBMLParameterMode> SBMLParameterModeFromText(const std::string& text);

// Whether a converted formula mentions one of the function words that keep a kinetic law
// from being recognised as mass action or Michaelis-Menten (any case, anywhere).
bool ContainsFunctionWord(const std::string& formula);

// Larger documents are refused before they are parsed.
inline constexpr std::uintmax_t MaxSBMLDocumentBytes = 16u * 1024u * 1024u;
// Deeper MathML is refused before it is converted.
inline constexpr int MaxMathDepth = 500;

// Stage 1 of the SBML import: one object per element of the document, values given by
// formulas resolved, and everything that cannot be represented refused. Every decision is
// written to the information lines; a refusal writes its red line and raises
// SBMLImportError with the short error.
class TSBMLComponents : public TMathMLEnvironment {
public:
    TSBMLComponents(TSBMLInformation& information, TRandomGenerator& random);
    ~TSBMLComponents() override;
    TSBMLComponents(const TSBMLComponents&) = delete;
    TSBMLComponents& operator=(const TSBMLComponents&) = delete;

    // Reads a document held in memory; the model name falls back to the file name.
    void ReadText(const std::string& text, const std::string& fileName);
    void Clear();

    std::unique_ptr<TSBMLModel> Model;
    std::vector<std::unique_ptr<TSBMLUnitDefinition>> UnitDefinitions;
    std::vector<std::unique_ptr<TSBMLFunctionDefinition>> FunctionDefinitions;
    std::vector<std::unique_ptr<TSBMLRule>> Rules;
    std::vector<std::unique_ptr<TSBMLInitialAssignment>> InitialAssignments;
    std::vector<std::unique_ptr<TSBMLCompartment>> Compartments;
    std::vector<std::unique_ptr<TSBMLParameter>> Parameters;
    std::vector<std::unique_ptr<TSBMLSpecies>> Species;
    std::vector<std::unique_ptr<TSBMLReaction>> Reactions;
    std::vector<std::unique_ptr<TSBMLEvent>> Events;
    SBMLParameterMode Mode = SBMLParameterMode::Incorporate;
    std::string ImportMode = "Incorporate";
    int RuleIndex = 0;

    TSBMLInformation& Information;
    TRandomGenerator& Random;

    void SetMode(SBMLParameterMode mode);

    TSBMLCompartment* FindCompartment(const std::string& id) const;
    TSBMLSpecies* FindSpecies(const std::string& id) const;
    TSBMLParameter* FindParameter(const std::string& id) const;
    TSBMLFunctionDefinition* FindFunction(const std::string& id) const;
    // The assignment or rate rule of a variable, or none.
    TSBMLRule* FindRule(const std::string& variable) const;
    TSBMLInitialAssignment* FindInitialAssignment(const std::string& symbol) const;

    // Writes the red line and raises the short error.
    [[noreturn]] void Refuse(const std::string& line, const char* shortError);

    // Values as the initial assignments see them; resolves initial assignments on demand.
    std::string ParameterValueText(TSBMLParameter& parameter);
    double CompartmentSize(TSBMLCompartment& compartment);
    std::string SpeciesValueText(TSBMLSpecies& species);
    // The value of an assignment rule evaluated on the initial values; the failure marker
    // when it cannot be evaluated.
    std::string RuleInitialValue(TSBMLRule& rule, int depth);

    // Classification of an identifier of a rule, an event or an event assignment: the
    // text written for it; identifiers that are read from symbols are appended to
    // `modifiers`.
    struct Place {
        std::string Where; // "] in the rule definition [x", "] in the event assignment [E_x"
        std::string ParameterLead; // "Error: The global kinetic parameter [" or "Error: The kinetic
                                   // parameter ["
    };
    std::string ClassifyIdentifier(const std::string& id, const Place& place,
                                   std::vector<std::string>& modifiers);
    // Refuses lists of more than 26 modifiers.
    void CheckModifierCount(size_t count);
    // Classification of an identifier of a kinetic law (second conversion).
    std::string ClassifyInReaction(TSBMLReaction& reaction, const std::string& id);

    // Identifiers of the document that the converter must not take for user functions.
    pugi::xml_node FunctionDefinitionMath(std::string_view id) const override;
    void ReportError(const std::string& line) override;

    // Converts a math element with the owner's hooks; refuses too deep trees first. The
    // result keeps the internal one-character operators (see ReplaceInternalOperators).
    std::string Convert(TSBMLMathBase& element, pugi::xml_node math);
    void CheckMathDepth(const TSBMLBase& owner, pugi::xml_node math);

    // The single constant compartment of size 1 is not drawn.
    bool CompartmentDrawn(const TSBMLCompartment& compartment) const {
        return compartment.HasSymbol;
    }

private:
    void ReadDocument(pugi::xml_document& document);
    void ReadModelLists(pugi::xml_node model);
    void ReadUnitDefinitions(pugi::xml_node list);
    void ReadCompartments(pugi::xml_node list);
    void ReadSpecies(pugi::xml_node list);
    void ReadParameters(pugi::xml_node list);
    void ReadFunctionDefinitions(pugi::xml_node list);
    void ReadInitialAssignments(pugi::xml_node list);
    void ReadRules(pugi::xml_node list);
    void ReadReactions(pugi::xml_node list);
    void ReadReaction(pugi::xml_node element);
    void ReadSpeciesReferences(TSBMLReaction& reaction, pugi::xml_node list,
                               std::vector<TSBMLReactionSpecies>& into);
    void ReadEvents(pugi::xml_node list);
    void ReadEvent(pugi::xml_node element);

    // Values given by formulas, once every element has been read.
    void ResolveValues();
    void ResolveParameterAssignment(TSBMLParameter& parameter, TSBMLInitialAssignment& assignment);
    void ResolveCompartmentAssignment(TSBMLCompartment& compartment,
                                      TSBMLInitialAssignment& assignment);
    void ResolveSpeciesAssignment(TSBMLSpecies& species, TSBMLInitialAssignment& assignment);
    void ComputeSpeciesValue(TSBMLSpecies& species);
    void ComputeConversionFactor(TSBMLSpecies& species);
    void ResolveRules();
    void ConvertRules();
    void ReportAlgebraicRule(TSBMLRule& rule);
    void OrderAssignmentRules();
    void DecideCompartmentSymbols();

    // Reactions.
    double StoichiometryOf(TSBMLReaction& reaction, TSBMLReactionSpecies& reference);
    [[noreturn]] void RefuseDynamicStoichiometry();
    bool PassesMassActionTest(TSBMLReaction& reaction) const;
    void SeparateReactantsFromProducts(TSBMLReaction& reaction);
    std::string ConvertDelay(TSBMLEvent& event, pugi::xml_node element,
                             std::set<std::string>& read);

    pugi::xml_document document_;
    int level_ = 2;
    std::string fileName_;
    // Resolution state of initial assignments and species values.
    std::set<const void*> resolved_, resolving_;
    std::set<std::string> speciesReferenceIds_;
};

} // namespace kr
