/*
 * Turns the editor's drawing into an XML snapshot string, reads such a string back into the
 * scheme, and keeps a bounded history of snapshots for undo and redo. BuildSnapshot writes the
 * layers, then the current layer and selection, then the naming counters and the global
 * parameters. RestoreSnapshot reads them in the same order: it matches the layer count to the
 * snapshot, reads each layer again and resolves shortcuts before it looks up the selection by
 * SymbolID. Counters pairs with CounterNames by position, so writing and reading share one index.
 * TUndoBuffer stores only strings, and current_ marks the snapshot that matches the drawing.
 */
#include "document/UndoBuffer.h"

#include "document/Document.h"
#include "document/DocumentMessages.h"
#include "document/LayerXml.h"
#include "document/XmlValues.h"
#include "platform/Errors.h"
#include "platform/XmlLayout.h"

#include <array>

namespace kr {

using namespace xml;

namespace {

// The four naming counters, in the order of their attributes.
constexpr const char* CounterNames[] = {"ReactantSymbolCount", "ShortcutSymbolCount",
                                        "MassActionSymbolCount", "MathematicalEquationSymbolCount"};

// The pointers are in the same order as CounterNames, so index i of both names one counter.
// Reordering only one of the two would swap counters on restore.
std::array<int*, 4> Counters(TReactionScheme& scheme) {
    return {&scheme.ReactantCounter, &scheme.ShortcutCounter, &scheme.MassActionCounter,
            &scheme.EquationCounter};
}

// Compares addresses, so a symbol counts only if this exact object is owned by the layer. Another
// symbol with the same SymbolID does not count.
bool OnLayer(const TLayer& layer, const TSymbol* symbol) {
    for (const auto& reactant : layer.Reactants)
        if (reactant.get() == symbol) return true;
    for (const auto& reaction : layer.Reactions)
        if (reaction.get() == symbol) return true;
    return false;
}

// ActivePage and ListOfSelections; raises Error when the view does not fit the scheme.
void WriteViewPart(const TReactionScheme& scheme, const TEditorView& view, pugi::xml_node root) {
    // Every check runs before anything is appended, so a failure leaves root with no partial
    // ActivePage or ListOfSelections. BuildSnapshot relies on this when it goes on without the
    // view part.
    if (view.ActivePage < 0 || static_cast<size_t>(view.ActivePage) >= scheme.Layers.size())
        throw Error("the current layer " + std::to_string(view.ActivePage) + " does not exist");
    const TLayer& layer = *scheme.Layers[static_cast<size_t>(view.ActivePage)];
    for (const TSymbol* symbol : view.Selection)
        if (!OnLayer(layer, symbol)) throw Error("a selected symbol is not on the current layer");

    pugi::xml_node page = root.append_child("ActivePage");
    AddAttribute(page, "NumberOfActivePage", view.ActivePage);
    // With an empty selection no ListOfSelections is written, and ReadViewPart then leaves the
    // selection empty.
    if (view.Selection.empty()) return;
    pugi::xml_node list = root.append_child("ListOfSelections");
    AddAttribute(list, "NumberOfSelections", static_cast<int>(view.Selection.size()));
    for (const TSymbol* symbol : view.Selection) {
        pugi::xml_node item = list.append_child("Selection");
        AddAttribute(item, "SymbolID", symbol->SymbolID);
    }
}

// With reactantsFirst the reactants are searched before the reactions; without it only the
// reactions are searched. The first match wins.
TSymbol* FindById(TLayer& layer, int id, bool reactantsFirst) {
    if (reactantsFirst)
        for (auto& reactant : layer.Reactants)
            if (reactant->SymbolID == id) return reactant.get();
    for (auto& reaction : layer.Reactions)
        if (reaction->SymbolID == id) return reaction.get();
    return nullptr;
}

// The stored selection on the current layer, and the naming counters.
void ReadViewPart(TReactionScheme& scheme, const pugi::xml_node& root, TRestoredView& view) {
    // -1 stands unless the snapshot names an existing layer, so an out-of-range index is dropped
    // silently. With -1 no selection is read at all.
    view.ActivePage = -1;
    if (pugi::xml_node page = root.child("ActivePage")) {
        int index = ReadInteger(page, "NumberOfActivePage");
        if (index >= 0 && static_cast<size_t>(index) < scheme.Layers.size())
            view.ActivePage = index;
    }
    if (pugi::xml_node list = root.child("ListOfSelections"); list && view.ActivePage >= 0) {
        TLayer& layer = *scheme.Layers[static_cast<size_t>(view.ActivePage)];
        const int count = ReadCount(list, "NumberOfSelections");
        std::vector<int> ids;
        for (pugi::xml_node item : list.children("Selection"))
            if (static_cast<int>(ids.size()) < count) ids.push_back(ReadInteger(item, "SymbolID"));
        // With one stored id, the first match is taken. With several ids, every reactant and then
        // every reaction carrying each id is added. MultipleSelection is set only when at least
        // two symbols were found: count 3 with one match selects one symbol and leaves it false.
        if (count == 1 && !ids.empty()) {
            TSymbol* symbol = FindById(layer, ids.front(), true);
            if (!symbol) symbol = FindById(layer, ids.front(), false);
            if (symbol) view.Selection.push_back(symbol);
        } else if (count > 1) {
            for (int id : ids) {
                for (auto& reactant : layer.Reactants)
                    if (reactant->SymbolID == id) view.Selection.push_back(reactant.get());
                for (auto& reaction : layer.Reactions)
                    if (reaction->SymbolID == id) view.Selection.push_back(reaction.get());
            }
            view.MultipleSelection = view.Selection.size() > 1;
        }
    }
    pugi::xml_node counts = root.child("SymbolCount");
    if (!counts) throw Error("the snapshot has no SymbolCount element");
    // All four values are read before any counter is written, so a missing attribute leaves the
    // scheme's counters untouched. The Error reaches RestoreSnapshot, which then clears the
    // selection.
    std::array<int, 4> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = ReadInteger(counts, CounterNames[i]);
    auto counters = Counters(scheme);
    for (size_t i = 0; i < values.size(); ++i)
        *counters[i] = values[i];
}

} // namespace

std::string BuildSnapshot(TReactionScheme& scheme, const TEditorView& view, Interaction& ui) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(DocumentRootName);
    pugi::xml_node layers = root.append_child("ListOfLayers");
    AddAttribute(layers, "NumberOfLayers", static_cast<int>(scheme.Layers.size()));
    int layerId = 0;
    for (auto& layer : scheme.Layers) {
        pugi::xml_node layerData = layers.append_child("LayerData");
        // LayerID is the 1-based position in scheme.Layers.
        AddAttribute(layerData, "LayerID", ++layerId);
        AddAttribute(layerData, "LayerName", layer->Name);
        WriteLayer(scheme, *layer, layerData); // a failure discards the whole snapshot
    }
    try {
        WriteViewPart(scheme, view, root); // checks everything before it writes
    } catch (const std::exception&) {
        ui.error(messages::SaveUndoInformationFailed);
    }
    pugi::xml_node counts = root.append_child("SymbolCount");
    auto counters = Counters(scheme);
    for (size_t i = 0; i < counters.size(); ++i)
        AddAttribute(counts, CounterNames[i], *counters[i]);
    WriteGlobalParameters(scheme, root);
    return FormatXml(document);
}

TRestoredView RestoreSnapshot(TReactionScheme& scheme, const std::string& snapshot, Interaction& ui,
                              const TLibraryDefinitions* libraries) {
    TRestoredView view;
    TXmlInput input(snapshot);
    pugi::xml_node root = DocumentRoot(input);
    std::vector<TStoredLayer> stored = StoredLayers(root);

    // The layers are kept (the editor holds them); only their content is replaced.
    while (scheme.Layers.size() > stored.size()) {
        // Layers are removed from the back, so the first stored.size() layer objects stay the ones
        // the editor holds.
        scheme.RemoveLayer(*scheme.Layers.back());
        view.LayersChanged = true;
    }
    const TLayerReadContext context{scheme,  ui,    libraries,
                                    nullptr, false, LayerReadPurpose::Restore};
    for (size_t i = 0; i < stored.size(); ++i) {
        // At most one layer is added per pass, exactly when i reaches the end, so after the loop
        // the scheme has as many layers as the snapshot.
        if (i == scheme.Layers.size()) {
            scheme.AddLayer(stored[i].Name);
            view.LayersChanged = true;
        }
        TLayer& layer = *scheme.Layers[i];
        layer.Name = stored[i].Name;
        // The layer is cleared before reading so old content never mixes with the stored one. It
        // is cleared again on failure so that no half-read layer remains.
        scheme.ClearLayer(layer);
        try {
            ReadLayer(stored[i].Element, layer, context);
        } catch (const std::exception&) {
            scheme.ClearLayer(layer);
            ui.error(messages::LoadLayerFailed);
        }
    }
    // This runs once every layer is read, so shortcuts are resolved against the whole restored
    // scheme.
    scheme.ResolveAllShortcuts(false);

    try {
        // Runs after the layers because selected SymbolIDs are looked up among the newly read
        // symbol objects.
        ReadViewPart(scheme, root, view);
    } catch (const std::exception&) {
        // The layers as restored stay; only the selection is lost.
        view.Selection.clear();
        view.MultipleSelection = false;
        ui.error(messages::LoadSelectionsFailed);
    }

    // The panel's visibility is not part of the undo history.
    const bool panelShown = scheme.Flags.GlobalParametersChecked;
    ReadGlobalParameters(scheme, root);
    scheme.Flags.GlobalParametersChecked = panelShown;
    // Runs after ReadGlobalParameters so that it sees the restored parameter set.
    scheme.RecomputeUsedGlobals();
    return view;
}

void TUndoBuffer::Clear() {
    snapshots_.clear();
    current_ = -1;
}

void TUndoBuffer::Push(std::string snapshot) {
    // Cuts off the redo branch. With 5 snapshots and current_ 2, snapshots 3 and 4 go and the new
    // one becomes index 3. When the buffer is empty (current_ -1), the erase starts at begin() and
    // removes nothing.
    snapshots_.erase(snapshots_.begin() + (current_ + 1), snapshots_.end());
    snapshots_.push_back(std::move(snapshot));
    // On the eleventh push the oldest snapshot is dropped; current_ still ends at Count() - 1,
    // which is 9.
    if (snapshots_.size() > static_cast<size_t>(Capacity)) snapshots_.erase(snapshots_.begin());
    current_ = Count() - 1;
}

const std::string* TUndoBuffer::StepBack() {
    if (current_ < 0) return nullptr;
    --current_;
    // Going from 0 to -1 returns null. Later calls return null without moving.
    return current_ >= 0 ? &snapshots_[static_cast<size_t>(current_)] : nullptr;
}

const std::string* TUndoBuffer::StepForward() {
    if (current_ >= Count() - 1) return nullptr;
    ++current_;
    return &snapshots_[static_cast<size_t>(current_)];
}

void TUndoBuffer::DropTop() {
    if (!AtLast()) return;
    snapshots_.pop_back();
    current_ = Count() - 1;
}

} // namespace kr
