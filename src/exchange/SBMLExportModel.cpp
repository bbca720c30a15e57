// The SBML export: document, model, compartments, species and parameters.
#include "exchange/SBMLExportWriter.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace kr {

namespace {

// Reaction steps whose rate laws assume concentrations without compartments.
bool IsStandardStepType(const std::string& type) {
    // "Mass Action" counts, and so does every name in StandardReactionStepNames except "Signal
    // Connector".
    if (type == "Mass Action") return true;
    for (const char* name : StandardReactionStepNames)
        if (type == name && type != std::string("Signal Connector")) return true;
    return false;
}

const TKineticVariable* FirstParameter(const TSymbol& symbol) {
    // WriteSpecies reads this parameter's Name to choose between an initial concentration and an
    // initial amount.
    return symbol.LocalParameters.empty() ? nullptr : &symbol.LocalParameters.front();
}

// An SBML identifier from a file name: characters that an SId cannot hold become "_".
std::string IdentifierText(const std::string& text) {
    // Each byte that is not an ASCII letter, digit or "_" becomes "_": "cell v2" gives "cell_v2".
    // The caller adds "WKR_", so the id never starts with a digit.
    std::string id;
    for (char c : text)
        id += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    return id;
}

} // namespace

// The writer keeps references, so the scheme and the information must outlive it. `source` may be
// null.
TSBMLExportWriter::TSBMLExportWriter(TReactionScheme& scheme, TSBMLInformation& information,
                                     const TSBMLExportSource* source)
    : scheme_(scheme), information_(information), source_(source) {}

void TSBMLExportWriter::SetMetaId(pugi::xml_node element) {
    // Metaids count from the reset in Write and are padded to five digits, so the first is
    // "WKR00001". Every call takes a new number, so metaids do not repeat within one document.
    char text[16];
    std::snprintf(text, sizeof text, "%.5d", ++metaCounter_);
    element.append_attribute("metaid") = (std::string("WKR") + text).c_str();
}

// SBML values are numbers: a number text is written as it is, "unknown" (a parameter to
// be estimated) leaves the value out with a warning, anything else cannot be written.
bool TSBMLExportWriter::SetValue(pugi::xml_node element, const char* attribute,
                                 const std::string& text, const std::string& owner) {
    // A number is written as the text it was given, so "1e-3" stays "1e-3".
    if (ParseNumber(text)) {
        element.append_attribute(attribute) = text.c_str();
        return true;
    }
    if (text == "unknown") {
        information_.Warning("The value of [" + owner +
                             "] is unknown (to be estimated); it is written without a value.");
        // The attribute is left out. None of the shown callers read the result.
        return false;
    }
    // ExportSBML catches this and adds its note and the Failed line.
    throw Error("The value \"" + text + "\" of [" + owner + "] is not a number.");
}

std::string TSBMLExportWriter::IdOf(const TReactant& reactant) const {
    // The lookup goes through ExportTarget, so a shortcut gets its target's id. The third symbol
    // of the list becomes "s3". It throws when the target is not among the numbered symbols.
    auto it = number_.find(&ExportTarget(reactant));
    if (it == number_.end())
        throw Error("The symbol [" + reactant.SymbolName + "] has no identifier.");
    return "s" + std::to_string(it->second);
}

bool TSBMLExportWriter::ChangedByEquation(const TReactant& reactant) const {
    const TReactant& target = ExportTarget(reactant);
    // Mass action products are skipped, so only a mathematical equation step that sets the symbol
    // (directly or through a shortcut) makes it non-constant.
    for (const TReaction* reaction : reactions_) {
        if (reaction->symbolClass() == SymbolClass::MassAction) continue;
        for (const TReactant* product : reaction->Products)
            if (&ExportTarget(*product) == &target) return true;
    }
    return false;
}

// Reactant-type symbols are numbered by their place in the symbol list; a shortcut takes
// the number of its target.
void TSBMLExportWriter::Number() {
    // Every Write* method reads these four members, so Number must run before them, as WriteModel
    // does.
    reactants_ = scheme_.ReactantSymbols();
    reactions_ = scheme_.ReactionSymbols();
    number_.clear();
    compartments_ = false;
    for (size_t i = 0; i < reactants_.size(); ++i) {
        if (reactants_[i]->symbolClass() == SymbolClass::Shortcut) continue;
        // Numbers are 1-based places in the whole list, shortcuts included, so they can have gaps:
        // [A, shortcut, B] gives A "s1" and B "s3".
        number_[reactants_[i]] = static_cast<int>(i) + 1;
        if (reactants_[i]->SymbolType == "Compartment") compartments_ = true;
    }
}

std::string TSBMLExportWriter::Write(const std::string& modelName) {
    // The counter is reset so each document starts at WKR00001. RecomputeUsedGlobals refreshes
    // GlobalUsed, which WriteParameters reads.
    metaCounter_ = 0;
    scheme_.RecomputeUsedGlobals();
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("sbml");
    root.append_attribute("xmlns") = SBMLLevel2Version4NamespaceURI;
    root.append_attribute("level") = "2";
    root.append_attribute("version") = "4";
    WriteModel(root, modelName);
    std::ostringstream out;
    // Indented by two spaces and encoded as UTF-8.
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void TSBMLExportWriter::WriteModel(pugi::xml_node root, const std::string& modelName) {
    pugi::xml_node model = root.append_child("model");
    // The model takes the first metaid of the document.
    SetMetaId(model);
    model.append_attribute("id") = ("WKR_" + IdentifierText(modelName)).c_str();
    model.append_attribute("name") = modelName.c_str();
    // Level 2 has no conversion factors: a factor of an imported species is part of the
    // stoichiometries of its species references.
    Number();
    // The lists are appended in the order SBML Level 2 requires for them: compartments, species,
    // parameters, rules, reactions, events.
    WriteCompartments(model);
    WriteSpecies(model);
    WriteParameters(model);
    WriteRules(model);
    WriteReactions(model);
    WriteEvents(model);
}

void TSBMLExportWriter::WriteCompartments(pugi::xml_node model) {
    pugi::xml_node list = model.append_child("listOfCompartments");
    // Without compartment symbols there is one default compartment of size 1, with the id
    // "compartment". Every species names it.
    if (!compartments_) {
        pugi::xml_node compartment = list.append_child("compartment");
        SetMetaId(compartment);
        compartment.append_attribute("id") = "compartment";
        compartment.append_attribute("name") = "compartment";
        compartment.append_attribute("spatialDimensions") = "3";
        compartment.append_attribute("size") = "1";
        compartment.append_attribute("units") = "volume";
        compartment.append_attribute("constant") = "true";
        return;
    }
    // With compartment symbols, any standard step refuses the export. The red line is written here
    // and the empty Error makes ExportSBML add no further note.
    for (const TReaction* reaction : reactions_)
        if (IsStandardStepType(reaction->SymbolType)) {
            information_.Error(SBMLExportMessages::CompartmentsWithStandardSteps);
            throw Error("");
        }
    for (const TReactant* symbol : reactants_) {
        if (symbol->symbolClass() == SymbolClass::Shortcut || symbol->SymbolType != "Compartment")
            continue;
        pugi::xml_node compartment = list.append_child("compartment");
        SetMetaId(compartment);
        compartment.append_attribute("id") = IdOf(*symbol).c_str();
        compartment.append_attribute("name") = symbol->SymbolName.c_str();
        // Dimension 3 gives a size and "volume". Dimension 0 gives neither a size nor units.
        const double dimensions = symbol->SpatialDimensions;
        compartment.append_attribute("spatialDimensions") = FormatGeneral(dimensions).c_str();
        // The units follow the dimensions; a compartment without dimensions has no size.
        if (dimensions != 0.0) {
            SetValue(compartment, "size", CurrentValue(*symbol), symbol->SymbolName);
            // Any value other than 1 or 2, such as 3 or 1.5, gets "volume".
            compartment.append_attribute("units") = dimensions == 1.0   ? "length"
                                                    : dimensions == 2.0 ? "area"
                                                                        : "volume";
        }
        // A compartment that an equation step sets is written as not constant.
        compartment.append_attribute("constant") = ChangedByEquation(*symbol) ? "false" : "true";
    }
}

void TSBMLExportWriter::WriteSpecies(pugi::xml_node model) {
    pugi::xml_node list;
    for (const TReactant* symbol : reactants_) {
        if (symbol->symbolClass() == SymbolClass::Shortcut || symbol->SymbolType != "Reactant")
            continue;
        // An empty list is no valid SBML.
        if (!list) list = model.append_child("listOfSpecies");
        pugi::xml_node species = list.append_child("species");
        SetMetaId(species);
        species.append_attribute("id") = IdOf(*symbol).c_str();
        species.append_attribute("name") = symbol->SymbolName.c_str();
        std::string compartment = "compartment";
        if (compartments_) {
            const TReactant* found = nullptr;
            // A compartment is matched by name to the species' Compartment text. When two
            // compartments share that name, the last one in the list wins.
            for (const TReactant* candidate : reactants_)
                if (candidate->symbolClass() != SymbolClass::Shortcut &&
                    candidate->SymbolType == "Compartment" &&
                    candidate->SymbolName == symbol->Compartment)
                    found = candidate;
            if (!found)
                throw Error("The compartment of the reactant [" + symbol->SymbolName +
                            "] cannot be found.");
            compartment = IdOf(*found);
        }
        species.append_attribute("compartment") = compartment.c_str();
        // When the first parameter is neither "Concentration" nor "Amount", no initial value is
        // written.
        const TKineticVariable* first = FirstParameter(*symbol);
        if (first && first->Name == "Concentration") {
            SetValue(species, "initialConcentration", CurrentValue(*symbol), symbol->SymbolName);
            // A concentration species may still declare substance units when it was flagged so.
            if (symbol->HasOnlySubstanceUnits) {
                species.append_attribute("substanceUnits") = "substance";
                species.append_attribute("hasOnlySubstanceUnits") = "true";
            }
        } else if (first && first->Name == "Amount") {
            // The run integrates such a species as an amount and formulas read the amount, which
            // SBML says with hasOnlySubstanceUnits.
            SetValue(species, "initialAmount", CurrentValue(*symbol), symbol->SymbolName);
            species.append_attribute("substanceUnits") = "substance";
            species.append_attribute("hasOnlySubstanceUnits") = "true";
        }
        // A pool is a boundary species, except a constant species of an imported document that
        // was none; a boundary species of an imported document stays one.
        const bool boundary =
            symbol->BoundaryCondition || (symbol->ReactantType != "Variable" && !symbol->Constant);
        species.append_attribute("boundaryCondition") = boundary ? "true" : "false";
        species.append_attribute("constant") = symbol->Constant ? "true" : "false";
    }
}

void TSBMLExportWriter::WriteParameters(pugi::xml_node model) {
    // The list is written only when there is a conversion factor, a used global or a parameter
    // symbol.
    bool anyGlobal = false, anySymbol = false;
    for (bool used : scheme_.GlobalUsed)
        anyGlobal = anyGlobal || used;
    for (const TReactant* symbol : reactants_)
        anySymbol = anySymbol || (symbol->symbolClass() != SymbolClass::Shortcut &&
                                  symbol->SymbolType == "Parameter");
    const bool conversionFactor = source_ && !source_->ModelConversionFactor.empty();
    if (!conversionFactor && !anyGlobal && !anySymbol) return;
    pugi::xml_node list = model.append_child("listOfParameters");
    auto add = [&](const std::string& id, const std::string& name, const std::string& value,
                   const char* constant) {
        pugi::xml_node parameter = list.append_child("parameter");
        SetMetaId(parameter);
        parameter.append_attribute("id") = id.c_str();
        parameter.append_attribute("name") = name.c_str();
        SetValue(parameter, "value", value, name);
        // A null `constant` leaves the attribute out, which is the case for the parameters taken
        // from the source.
        if (constant) parameter.append_attribute("constant") = constant;
    };
    for (size_t i = 0; i < scheme_.GlobalParameters.size(); ++i)
        if (scheme_.GlobalUsed[i]) {
            const TKineticVariable& global = scheme_.GlobalParameters[i];
            add(global.Name, global.Name, global.Value, "true");
        }
    for (const TReactant* symbol : reactants_)
        if (symbol->symbolClass() != SymbolClass::Shortcut && symbol->SymbolType == "Parameter")
            add(IdOf(*symbol), symbol->SymbolName, CurrentValue(*symbol),
                ChangedByEquation(*symbol) ? "false" : "true");
    if (!source_) return;
    for (const TSBMLExportSource::Parameter& p : source_->Parameters)
        if (p.Id == source_->ModelConversionFactor) add(p.Id, p.Name, p.Value, nullptr);
    for (const TSBMLExportSource::Parameter& p : source_->Parameters) {
        if (p.Id == source_->ModelConversionFactor) continue;
        bool named = false;
        for (const TReactant* symbol : reactants_)
            named = named || symbol->RateMultiplier == p.Id;
        if (named) add(p.Id, p.Name, p.Value, nullptr);
    }
}

} // namespace kr
