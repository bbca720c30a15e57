/*
 * Copies the selected symbols of one layer into a standalone document file, and pastes such a file
 * back into a layer. Both directions first give every reactant of the target layer the provisional
 * id. A copy then numbers the selected symbols from 1 and writes them through WriteSymbolData,
 * with positions relative to an anchor. A paste hands the first stored layer to ReadLayer and
 * resolves shortcuts; a failed paste removes the symbols it appended.
 */
#include "document/Clipboard.h"

#include "document/DocumentMessages.h"
#include "document/LayerXml.h"
#include "document/SymbolXml.h"
#include "document/XmlValues.h"
#include "platform/FileIO.h"
#include "platform/XmlLayout.h"

#include <algorithm>
#include <unordered_set>

namespace kr {

using namespace xml;

bool WriteClipboard(TReactionScheme& scheme, TLayer& layer, const std::vector<TSymbol*>& selection,
                    const std::filesystem::path& path, Interaction& ui) {
    try {
        auto selected = [&](const TSymbol* symbol) {
            return std::find(selection.begin(), selection.end(), symbol) != selection.end();
        };
        // Only reactants are reset here; the selected symbols get fresh ids below.
        for (auto& reactant : layer.Reactants)
            reactant->SymbolID = ProvisionalSymbolID;
        // The written order is layer order, reactants before reactions, whatever the order of
        // `selection`. Selected symbols that are not on this layer are skipped.
        std::vector<TSymbol*> ordered;
        for (auto& reactant : layer.Reactants)
            if (selected(reactant.get())) ordered.push_back(reactant.get());
        for (auto& reaction : layer.Reactions)
            if (selected(reaction.get())) ordered.push_back(reaction.get());

        std::unordered_set<const TSymbol*> written(ordered.begin(), ordered.end());
        int id = 0;
        // The anchor is the first symbol with the smallest Left; ties keep the earlier one. With
        // an empty selection it stays null, but then no symbol is written and the anchor is never
        // read.
        const TSymbol* anchor = nullptr;
        for (TSymbol* symbol : ordered) {
            symbol->SymbolID = ++id;
            if (!anchor || symbol->Left < anchor->Left) anchor = symbol;
        }

        pugi::xml_document document;
        pugi::xml_node root = document.append_child(DocumentRootName);
        pugi::xml_node layers = root.append_child("ListOfLayers");
        AddAttribute(layers, "NumberOfLayers", 1);
        pugi::xml_node layerData = layers.append_child("LayerData");
        AddAttribute(layerData, "LayerID", 1);
        AddAttribute(layerData, "LayerName", "Clipboard");
        // `written` lets the symbol writer tell which connected symbols are part of the copy.
        TSymbolWriteOptions options{SchemeHasCompartment(scheme), &written};
        for (const TSymbol* symbol : ordered) {
            pugi::xml_node symbolData = layerData.append_child("SymbolData");
            WriteSymbolData(*symbol, symbolData, options);
            // Positions are overwritten with offsets from the anchor: an anchor at (120, 80) and a
            // symbol at (200, 50) give Left 80 and Top -30. Top is taken relative to the anchor's
            // Top, although the anchor is chosen by Left alone.
            symbolData.attribute("Left").set_value(
                std::to_string(symbol->Left - anchor->Left).c_str());
            symbolData.attribute("Top").set_value(
                std::to_string(symbol->Top - anchor->Top).c_str());
        }
        WriteFileAtomically(path, FormatXml(document));
        return true;
    } catch (const std::exception&) {
        // Any standard exception, from building the document or writing the file, is reported once
        // and turns into false.
        ui.error(messages::SaveClipboardFailed);
        return false;
    }
}

std::optional<std::vector<TSymbol*>> ReadClipboard(TReactionScheme& scheme, TLayer& layer,
                                                   const std::filesystem::path& path, int x, int y,
                                                   int gridSize, const TDocumentContext& context) {
    // The counts are taken before anything is read, so that a failure can remove just what this
    // paste appended to the ends of the lists.
    const size_t reactantsBefore = layer.Reactants.size();
    const size_t reactionsBefore = layer.Reactions.size();
    try {
        for (auto& reactant : layer.Reactants)
            reactant->SymbolID = ProvisionalSymbolID;
        TXmlInput input(ReadWholeFile(path));
        std::vector<TStoredLayer> stored = StoredLayers(DocumentRoot(input));
        std::vector<TSymbol*> pasted;
        // Only the first stored layer is pasted. A document without layers pastes nothing and
        // returns an empty vector, not nullopt.
        if (!stored.empty()) {
            TLayerReadContext layerContext{scheme,
                                           context.UI,
                                           context.Libraries,
                                           context.TimeStamps,
                                           context.ConvertLegacyNames,
                                           LayerReadPurpose::Paste,
                                           x,
                                           y,
                                           gridSize};
            pasted = ReadLayer(stored.front().Element, layer, layerContext);
        }
        // Shortcuts are resolved once, after the whole layer has been read.
        scheme.ResolveAllShortcuts(false);
        return pasted;
    } catch (const std::exception&) {
        // Take back what was pasted so far; the symbols already on the layer stay.
        while (layer.Reactions.size() > reactionsBefore)
            scheme.DeleteSymbol(*layer.Reactions.back());
        while (layer.Reactants.size() > reactantsBefore)
            scheme.DeleteSymbol(*layer.Reactants.back());
        scheme.RecomputeUsedGlobals();
        context.UI.error(messages::PasteFailed);
        return std::nullopt;
    }
}

bool ClipboardHoldsSymbolType(const std::filesystem::path& path, const std::string& symbolType) {
    TXmlInput input(ReadWholeFile(path));
    // Looks through every stored layer, not only the first one that a paste takes. Read errors
    // propagate to the caller.
    for (const TStoredLayer& stored : StoredLayers(DocumentRoot(input)))
        for (pugi::xml_node symbolData : stored.Element.children("SymbolData"))
            if (ReadText(symbolData, "SymbolType") == symbolType) return true;
    return false;
}

} // namespace kr
