/*
 * Reads and writes one layer: each symbol is a SymbolData child, with reactants written before
 * reactions and SymbolIDs renumbered from 1. ReadLayer takes the SymbolData elements in stored
 * order. Depending on the purpose (load, merge or paste) it merges same-named reactants, makes
 * names unique or moves symbols to the paste point, then files each symbol under the layer's
 * reactants or reactions. A reaction's connections resolve only against reactants read earlier in
 * the same call, which the write order provides. After all symbols are read, equation symbols are
 * compared with their library definitions, and the user either detaches the changed types or has
 * the layer cleared.
 */
#include "document/LayerXml.h"

#include "document/SymbolXml.h"
#include "document/XmlValues.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>

namespace kr {

namespace {

// Counts the symbol by its class as stored, before MergeReactant may turn a reactant into a
// shortcut.
void CountLoadedSymbol(TReactionScheme& scheme, const TSymbol& symbol) {
    switch (symbol.symbolClass()) {
    case SymbolClass::Reactant:
        ++scheme.ReactantCounter;
        break;
    case SymbolClass::Shortcut:
        ++scheme.ShortcutCounter;
        break;
    case SymbolClass::MassAction:
        ++scheme.MassActionCounter;
        break;
    case SymbolClass::MathematicalEquation:
        ++scheme.EquationCounter;
        break;
    }
}

// Uses the libraries' standard "Shortcut" template when it exists and reads as a TShortcut.
// Ownership passes by release only after the cast succeeds; a template that reads as another class
// is deleted with symbol, and the built-in shortcut is used instead.
std::unique_ptr<TShortcut> NewShortcut(const TLayerReadContext& context, const TReactant& target) {
    if (context.Libraries) {
        pugi::xml_node entry = context.Libraries->StandardTemplate("Shortcut");
        if (!entry.empty()) {
            std::unique_ptr<TSymbol> symbol = ReadSymbolData(entry, {});
            if (auto* shortcut = dynamic_cast<TShortcut*>(symbol.get())) {
                symbol.release();
                return std::unique_ptr<TShortcut>(shortcut);
            }
        }
    }
    // The built-in shortcut starts with the target's current value as Concentration and a
    // Coefficient of 1.
    auto shortcut = std::make_unique<TShortcut>("Shortcut");
    shortcut->LocalParameters = {{"Concentration", CurrentValue(target), false},
                                 {"Coefficient", "1", false}};
    return shortcut;
}

// A merged reactant whose name is taken by a symbol of the same type: in another
// compartment it is renamed, in the same one it becomes a shortcut of the existing symbol.
std::unique_ptr<TSymbol> MergeReactant(std::unique_ptr<TSymbol> symbol,
                                       const TLayerReadContext& context) {
    TReactionScheme& scheme = context.Scheme;
    if (scheme.IsNameFree(symbol->SymbolName)) return symbol;
    auto* existing = dynamic_cast<TReactant*>(scheme.FindByName(symbol->SymbolName));
    // A name held by a non-reactant or by a reactant of another type is returned unchanged;
    // ReadLayer then gives it a unique name because it is not a shortcut.
    if (!existing || existing->SymbolType != symbol->SymbolType) return symbol;
    auto& merged = static_cast<TReactant&>(*symbol);
    if (merged.Compartment != existing->Compartment) {
        // Example: a merged "ATP" in "cyto" meeting an existing "ATP" in "mito" becomes
        // "ATP:cyto".
        merged.SymbolName += ":" + merged.Compartment;
        return symbol;
    }
    std::unique_ptr<TShortcut> shortcut = NewShortcut(context, *existing);
    // Keeps the merged SymbolID, so stored connections naming that ID reach the shortcut; it takes
    // the existing name, so it resolves to the existing reactant.
    shortcut->SymbolID = merged.SymbolID;
    shortcut->SymbolName = existing->SymbolName;
    shortcut->Left = merged.Left;
    shortcut->Top = merged.Top;
    // The merged steps counted this species with its own coefficient; keep it.
    const TKineticVariable* coefficient = merged.parameter("Coefficient");
    if (TKineticVariable* own = shortcut->parameter("Coefficient"); own && coefficient)
        own->Value = coefficient->Value;
    // Counted here because CountLoadedSymbol has already counted this symbol as a reactant.
    ++scheme.ShortcutCounter;
    return shortcut;
}

int SnapToGrid(int value, int gridSize) {
    // A grid size of 0 or less leaves the value unchanged.
    if (gridSize <= 0) return value;
    // Rounds to the nearest multiple and clamps at 0: 37 on a 10 grid gives 40, and -6 gives -10
    // and then 0.
    long snapped = std::lround(static_cast<double>(value) / gridSize) * gridSize;
    return static_cast<int>(std::max(0L, snapped));
}

void PlaceAtPastePoint(TSymbol& symbol, const TLayerReadContext& context) {
    // Example: Left 20, PasteX 100 and SymbolSize 32 give 20 + 100 - 16 = 104, which snaps to 100
    // on a 10 grid.
    symbol.Left =
        SnapToGrid(symbol.Left + context.PasteX - symbol.SymbolSize / 2, context.GridSize);
    symbol.Top = SnapToGrid(symbol.Top + context.PasteY - symbol.SymbolSize / 2, context.GridSize);
}

int ParameterCount(const pugi::xml_node& symbolData) {
    int count = 0;
    for (pugi::xml_node child : symbolData.children()) {
        std::string_view name = child.name();
        // Either list name counts. When both appear, the later child wins; when neither does, the
        // count is 0.
        if (name == "ListOfLocalKineticParameters")
            count = xml::ReadIntegerOr(child, "NumberOfLocalKineticParameters", 0);
        else if (name == "ListOfLocalKineticVariables")
            count = xml::ReadIntegerOr(child, "NumberOfLocalKineticVariables", 0);
    }
    return count;
}

int SlotCount(const pugi::xml_node& symbolData, const char* list, const char* count) {
    // A missing list or attribute gives 0, so a list absent on both sides compares equal.
    return xml::ReadIntegerOr(symbolData.child(list), count, 0);
}

std::string NormalisedExecute(const pugi::xml_node& trigger) {
    pugi::xml_attribute execute = trigger.attribute("Execute");
    std::string text = execute ? execute.value() : "Always";
    // A missing Execute counts as "Always", and "State Transition Only" is compared as "State
    // Transition".
    return text == "State Transition Only" ? "State Transition" : text;
}

// Offers to detach every type whose stored definition differs from its library entry.
// Returns false when the user refused and the layer was cleared.
bool CheckAgainstLibraries(
    TLayer& layer, const std::vector<std::pair<TMathematicalEquation*, pugi::xml_node>>& equations,
    const TLayerReadContext& context) {
    // Requires context.Libraries to be non-null. Only reaction steps, algebraic equations and
    // events are compared, and types without a library definition are skipped.
    std::vector<std::string> changedTypes;
    for (const auto& [equation, stored] : equations) {
        EquationKind kind = equation->Kind;
        if (kind != EquationKind::ReactionStep && kind != EquationKind::AlgebraicEquation &&
            kind != EquationKind::Event)
            continue;
        pugi::xml_node definition = context.Libraries->Definition(kind, equation->SymbolType);
        if (definition.empty() || !DefinitionDiffers(*equation, stored, definition)) continue;
        // Each changed type is asked about once, in order of first appearance, however many
        // symbols share it.
        if (std::find(changedTypes.begin(), changedTypes.end(), equation->SymbolType) ==
            changedTypes.end())
            changedTypes.push_back(equation->SymbolType);
    }
    TSystemTimeStamps systemClock;
    // The injected clock is used when given; otherwise the system clock, which lives only for this
    // call.
    TTimeStampSource& clock = context.TimeStamps ? *context.TimeStamps : systemClock;
    for (const std::string& type : changedTypes) {
        // The first refusal clears the whole layer and stops, which also removes symbols already
        // detached under earlier types.
        if (context.UI.ask(DefinitionChangedQuestion(type)) != Interaction::Answer::Yes) {
            context.Scheme.ClearLayer(layer);
            return false;
        }
        // Detaches only this layer's symbols of that type.
        DetachSymbols(std::vector<TLayer*>{&layer}, type, clock);
    }
    return true;
}

} // namespace

pugi::xml_node DocumentRoot(const TXmlInput& input) {
    pugi::xml_node root = input.root();
    // The root name is compared exactly; a mismatch throws, and every caller treats that as a
    // failure of the whole document.
    if (std::string_view(root.name()) != DocumentRootName)
        throw Error(std::string("The root element is ") + root.name() + ", not " +
                    DocumentRootName);
    return root;
}

std::vector<TStoredLayer> StoredLayers(const pugi::xml_node& root,
                                       std::vector<std::string>* skipped) {
    const char* countName = "NumberOfLayers";
    const char* itemName = "LayerData";
    const char* nameAttribute = "LayerName";
    pugi::xml_node list = root.child("ListOfLayers");
    if (!list) {
        // The alternative list uses its own names for the count, the item element and the name
        // attribute.
        list = root.child("ListOfNetworks");
        countName = "NumberOfNetworks";
        itemName = "NetworkData";
        nameAttribute = "NetworkName";
    }
    if (!list) throw Error("The document has no ListOfLayers element");
    int count = xml::ReadCount(list, countName);
    // Example: NumberOfLayers 2 with the children LayerData, Foo, LayerData, LayerData gives two
    // layers and one warning for Foo, and the third LayerData is never reached. Non-element nodes
    // are passed over without a warning.
    std::vector<TStoredLayer> layers;
    // The count counts layers; anything else in the list is passed over.
    for (pugi::xml_node child = list.first_child();
         child && static_cast<int>(layers.size()) < count; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::string_view(child.name()) == itemName)
            layers.push_back({xml::ReadText(child, nameAttribute), child});
        else if (skipped && child.type() == pugi::node_element)
            skipped->push_back(std::string("The element ") + child.name() + " in " + list.name() +
                               " is not a layer; it was skipped.");
    return layers;
}

bool SchemeHasCompartment(const TReactionScheme& scheme) {
    return scheme.CompartmentCount() > 0;
}

void WriteLayer(const TReactionScheme& scheme, TLayer& layer, pugi::xml_node layerData) {
    // Every symbol gets its ID before any is written, so a connection to a later symbol already
    // carries the new ID: reactants take 1..n and reactions continue from n+1. written is the set
    // of this layer's symbols, handed to each symbol's writer.
    std::unordered_set<const TSymbol*> written;
    int id = 0;
    for (auto& reactant : layer.Reactants) {
        reactant->SymbolID = ++id;
        written.insert(reactant.get());
    }
    for (auto& reaction : layer.Reactions) {
        reaction->SymbolID = ++id;
        written.insert(reaction.get());
    }
    TSymbolWriteOptions options{SchemeHasCompartment(scheme), &written};
    for (auto& reactant : layer.Reactants)
        WriteSymbolData(*reactant, layerData.append_child("SymbolData"), options);
    for (auto& reaction : layer.Reactions)
        WriteSymbolData(*reaction, layerData.append_child("SymbolData"), options);
}

std::vector<TSymbol*> ReadLayer(const pugi::xml_node& layerData, TLayer& layer,
                                const TLayerReadContext& context) {
    TReactionScheme& scheme = context.Scheme;
    const TSymbolReadOptions options{context.Libraries, context.ConvertLegacyNames};
    std::vector<TSymbol*> read;
    // Stored references resolve only to symbols of this read, never to symbols the layer
    // held before (a paste).
    std::vector<TReactant*> candidates;
    std::vector<std::pair<TMathematicalEquation*, pugi::xml_node>> equations;

    // Maps each stored SymbolID to its name, so a duplicate can be reported along with the symbol
    // that first used it.
    std::map<int, std::string> namesById;
    for (pugi::xml_node element : layerData.children("SymbolData")) {
        // Any failure stops the rest of the layer; symbols already added stay in it for the caller
        // to clear.
        try {
            std::unique_ptr<TSymbol> symbol = ReadSymbolData(element, options);
            // Connections name their symbols by SymbolID, so one ID must mean one symbol.
            if (auto [it, fresh] = namesById.emplace(symbol->SymbolID, symbol->SymbolName); !fresh)
                throw Error("the attribute SymbolID " + std::to_string(symbol->SymbolID) +
                            " is also the SymbolID of '" + it->second + "'.");
            CountLoadedSymbol(scheme, *symbol);
            // Only reactant-family symbols are merged, and only when merging.
            if (context.Purpose == LayerReadPurpose::Merge &&
                symbol->family() == SymbolFamily::Reactant)
                symbol = MergeReactant(std::move(symbol), context);
            // Merging and pasting give every non-shortcut a name free in the scheme; shortcuts
            // keep the name that ties them to their target.
            if ((context.Purpose == LayerReadPurpose::Merge ||
                 context.Purpose == LayerReadPurpose::Paste) &&
                symbol->symbolClass() != SymbolClass::Shortcut)
                symbol->SymbolName = scheme.UniqueName(symbol->SymbolName);
            if (context.Purpose == LayerReadPurpose::Paste) PlaceAtPastePoint(*symbol, context);

            read.push_back(symbol.get());
            // release hands ownership to the layer's vector, while the pointer kept in read stays
            // valid.
            if (symbol->family() == SymbolFamily::Reactant) {
                auto* reactant = static_cast<TReactant*>(symbol.release());
                layer.Reactants.emplace_back(reactant);
                // Reactants join candidates so that reactions read after them can connect to them.
                candidates.push_back(reactant);
                if (auto* shortcut = dynamic_cast<TShortcut*>(reactant);
                    shortcut && context.Purpose == LayerReadPurpose::Merge)
                    scheme.ResolveShortcut(*shortcut, true);
            } else {
                auto* reaction = static_cast<TReaction*>(symbol.release());
                layer.Reactions.emplace_back(reaction);
                // Resolved only against candidates, so a reaction stored before the reactants it
                // names cannot reach them.
                ResolveConnections(scheme, *reaction, element, candidates, context.Dropped);
                if (auto* equation = dynamic_cast<TMathematicalEquation*>(reaction))
                    equations.emplace_back(equation, element);
            }
        } catch (const std::exception& failure) {
            // Where it failed: the symbol's name and ID as stored.
            throw Error("SymbolData '" + xml::ReadText(element, "SymbolName") + "' (SymbolID " +
                        xml::ReadText(element, "SymbolID") + "): " + failure.what());
        }
    }
    // Runs only for load and merge, never for paste, and only when libraries are given. A refusal
    // empties read, since the cleared layer no longer holds those symbols.
    if (context.Libraries &&
        (context.Purpose == LayerReadPurpose::Load || context.Purpose == LayerReadPurpose::Merge) &&
        !CheckAgainstLibraries(layer, equations, context))
        read.clear();
    scheme.RecomputeUsedGlobals();
    return read;
}

// Compares the slot and parameter counts first, then the equation texts, then the event trigger
// settings. Example: two stored substrates against three in the library differ without any text
// being compared.
bool DefinitionDiffers(const TMathematicalEquation& symbol, const pugi::xml_node& stored,
                       const pugi::xml_node& library) {
    if (SlotCount(stored, "ListOfSubstrates", "NumberOfSubstrates") !=
            SlotCount(library, "ListOfSubstrates", "NumberOfSubstrates") ||
        SlotCount(stored, "ListOfModifiers", "NumberOfModifiers") !=
            SlotCount(library, "ListOfModifiers", "NumberOfModifiers") ||
        ParameterCount(stored) != ParameterCount(library))
        return true;
    for (const char* text : {"MathematicalEquation", "TriggerEquation", "ElseEquation",
                             "DelayEquation", "PriorityEquation"})
        if (std::string_view(stored.child(text).text().get()) != library.child(text).text().get())
            return true;
    if (symbol.Kind != EquationKind::Event) return false;
    pugi::xml_node trigger = library.child("TriggerEquation");
    // Reads the library's trigger attributes with the same defaults and compares them with the
    // symbol's own fields.
    return symbol.Execute != NormalisedExecute(trigger) ||
           symbol.StateBeforeTime0 != xml::ReadBool(trigger, "StateBeforeTime0", false) ||
           symbol.UseValuesFromTriggerTime !=
               xml::ReadBool(trigger, "UseValuesFromTriggerTime", false) ||
           symbol.Persistent != xml::ReadBool(trigger, "Persistent", false);
}

std::string DefinitionChangedQuestion(const std::string& symbolType) {
    // The type appears twice, the second time in the "[type time stamp]" form that DetachSymbols
    // produces.
    return std::string("\r\nThe definition of symbol named [") + symbolType +
           "] is different from the defined one in WinKINO-RAX." + "\t" + "\r\n" +
           "It is thought that it was changed after saving the WinKINO-RAX document." + "\r\n" +
           "Are you sure WinKINO-RAX changes the reaction-step name of these symbols [" +
           symbolType + " time stamp] ?" + "\r\n" +
           "By selecting [Cancel], loading the WinKINO-RAX document can be canceled.";
}

} // namespace kr
