/*
 * Turns a reaction scheme into its XML document and back. Saving builds the whole tree in
 * BuildDocument (layers through WriteLayer, then symbol hint, global parameters, comments and
 * numerical values) and writes it atomically. Loading resets the scheme, reads the layers through
 * ReadLayer and then the sections that follow them, and reports failures through the Interaction.
 * A layer that throws is cleared and reported while the rest of the read goes on; any other
 * exception abandons the whole read. Merging appends a second document's layers and, when
 * something outside a single layer throws, restores the layer count, global parameters, comments
 * and symbol counters taken before it began.
 */
#include "document/Document.h"

#include "document/DocumentMessages.h"
#include "document/LayerXml.h"
#include "document/SymbolXml.h"
#include "document/XmlValues.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/NumberFormat.h"
#include "platform/XmlLayout.h"
#include "settings/NumericalChecks.h"

#include <unistd.h>

#include <utility>

namespace kr {

using namespace xml;

namespace {

// Value of Flags.CommentsTop when the Comments element has no Top attribute.
constexpr int DefaultCommentsTop = 492;

// Prefers ListOfGlobalKineticParameters and falls back to ListOfGlobalKineticVariables; when
// neither exists the node is empty, so iterating it visits nothing and reading Checked from it
// gives the default.
pugi::xml_node GlobalParameterList(const pugi::xml_node& root) {
    pugi::xml_node list = root.child("ListOfGlobalKineticParameters");
    return list ? list : root.child("ListOfGlobalKineticVariables");
}

// Only element children use up an index, so text and comment nodes are passed over. At most 26 are
// visited, the count WriteGlobalParameters records, and callers use the index directly into
// GlobalParameters.
template <typename Visit> void ForEachStoredGlobal(const pugi::xml_node& root, Visit visit) {
    size_t index = 0;
    for (pugi::xml_node child : GlobalParameterList(root).children()) {
        if (child.type() != pugi::node_element) continue;
        if (index >= 26) break;
        visit(index++, child);
    }
}

// The document's numerical values, checked as every source of them is and refused with the
// same message: a value that is there but unusable fails the load instead of the run later.
TNumericalSettings ReadNumericalSettings(const pugi::xml_node& root) {
    TNumericalSettings settings = DocumentDefaultNumericalSettings();
    pugi::xml_node node = root.child("NumericalCalculation");
    // An empty or missing Method keeps the default "Gear".
    std::string method = ReadText(node, "Method");
    if (!method.empty()) settings.Method = method;
    // A missing attribute keeps the fallback. A present attribute that ParseNumber rejects throws,
    // and that Error leaves LoadDocument, so ReadDocumentText abandons the whole load.
    auto number = [&](const char* name, double fallback) {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) return fallback;
        std::optional<double> value = ParseNumber(attribute.value());
        if (!value)
            throw Error(std::string(name) + " is \"" + attribute.value() +
                        "\", not a finite number.");
        return *value;
    };
    settings.MaxStepSize = number("MaxStepSize", settings.MaxStepSize);
    settings.Convergence = number("Convergence", settings.Convergence);
    settings.UseRandSeed = ReadBool(node, "UseRandSeed", false);
    settings.RandSeed = ReadIntegerOr(node, "RandSeed", 0);
    // Runs after every field is filled, so the values are checked together.
    CheckNumericalSettings(settings);
    return settings;
}

void LoadDocument(TReactionScheme& scheme, const TXmlInput& input, const TDocumentContext& context,
                  TDocumentReadResult& result) {
    pugi::xml_node root = DocumentRoot(input);
    TLayerReadContext layerContext{scheme,
                                   context.UI,
                                   context.Libraries,
                                   context.TimeStamps,
                                   context.ConvertLegacyNames,
                                   LayerReadPurpose::Load};
    // ReadLayer adds its own warnings, such as connections to no symbol, to the list StoredLayers
    // fills with skipped elements.
    layerContext.Dropped = &result.Warnings;
    // Counts from 1 over every stored layer, failed ones included, so "layer 2 'Kinetics': ..."
    // names the second stored layer.
    int position = 0;
    for (const TStoredLayer& stored : StoredLayers(root, &result.Warnings)) {
        TLayer& layer = scheme.AddLayer(stored.Name);
        ++position;
        try {
            ReadLayer(stored.Element, layer, layerContext);
        } catch (const std::exception& failure) {
            // The failed layer stays in the scheme but emptied, so later layers keep their order
            // and the symbols it had taken before the failure are gone.
            scheme.ClearLayer(layer);
            context.UI.error(messages::LoadLayerFailed);
            result.LayerFailures.push_back("layer " + std::to_string(position) + " '" +
                                           stored.Name + "': " + failure.what());
        }
    }
    // A document with no layers still opens with one empty layer.
    if (scheme.Layers.empty()) scheme.AddLayer("Layer 1");
    // Runs once every layer exists, so shortcuts are resolved against the whole scheme and not
    // only the layers read so far.
    scheme.ResolveAllShortcuts(false);

    scheme.Flags.SymbolHintChecked = ReadBool(root.child("SymbolHint"), "Checked", false);
    ReadGlobalParameters(scheme, root);
    pugi::xml_node comments = root.child("Comments");
    scheme.Comments = input.lines(comments);
    scheme.Flags.CommentsChecked = ReadBool(comments, "Checked", false);
    scheme.Flags.CommentsTop = ReadIntegerOr(comments, "Top", DefaultCommentsTop);
    result.Numerical = ReadNumericalSettings(root);
    // Last, after the layers and the global parameters are both in place.
    scheme.RecomputeUsedGlobals();
}

void MergeInto(TReactionScheme& scheme, const TXmlInput& input, const TDocumentContext& context) {
    pugi::xml_node root = DocumentRoot(input);
    std::vector<TStoredLayer> storedLayers = StoredLayers(root);
    TLayerReadContext layerContext{scheme,
                                   context.UI,
                                   context.Libraries,
                                   context.TimeStamps,
                                   context.ConvertLegacyNames,
                                   LayerReadPurpose::Merge};
    for (const TStoredLayer& stored : storedLayers) {
        // Appends apostrophes until the name is free: merging "Layer 1" into a scheme with "Layer
        // 1" and "Layer 1'" gives "Layer 1''".
        std::string name = stored.Name;
        auto taken = [&](const std::string& candidate) {
            for (const auto& layer : scheme.Layers)
                if (layer->Name == candidate) return true;
            return false;
        };
        while (taken(name))
            name += "'";
        TLayer& layer = scheme.AddLayer(name);
        try {
            ReadLayer(stored.Element, layer, layerContext);
        } catch (const std::exception&) {
            scheme.ClearLayer(layer);
            context.UI.error(messages::MergeLayerFailed);
        }
    }
    scheme.ResolveAllShortcuts(false);

    // A global parameter still at its reset value takes the merged value.
    ForEachStoredGlobal(root, [&](size_t index, const pugi::xml_node& stored) {
        std::string value = ReadText(stored, "Value");
        TKineticVariable& current = scheme.GlobalParameters[index];
        // Example: a current "1.0" with a stored "0.5" becomes "0.5"; a current "2.0" keeps its
        // value whatever is stored.
        if (value != current.Value && current.Value == "1.0") current.Value = value;
    });
    std::vector<std::string> lines = input.lines(root.child("Comments"));
    // An empty line separates the existing comments from the merged ones.
    scheme.Comments.push_back("");
    scheme.Comments.insert(scheme.Comments.end(), lines.begin(), lines.end());
    scheme.RecomputeUsedGlobals();
}

} // namespace

// The starting point for ReadNumericalSettings and the result after any failed read.
TNumericalSettings DocumentDefaultNumericalSettings() {
    TNumericalSettings settings;
    settings.Method = "Gear";
    settings.MaxStepSize = 0.01;
    settings.Convergence = DefaultConvergence;
    settings.UseRandSeed = false;
    settings.RandSeed = 0;
    return settings;
}

// The count attribute is the constant 26. Each parameter becomes one GlobalKineticParameter
// element in vector order, and ForEachStoredGlobal maps that order back to indices when reading.
void WriteGlobalParameters(const TReactionScheme& scheme, pugi::xml_node root) {
    pugi::xml_node list = root.append_child("ListOfGlobalKineticParameters");
    AddAttribute(list, "NumberOfGlobalKineticParameters", 26);
    AddAttribute(list, "Checked", scheme.Flags.GlobalParametersChecked);
    for (const TKineticVariable& parameter : scheme.GlobalParameters) {
        pugi::xml_node item = list.append_child("GlobalKineticParameter");
        AddAttribute(item, "Name", parameter.Name);
        AddAttribute(item, "Value", parameter.Value);
        AddAttribute(item, "AllowMinusQuantity", parameter.AllowMinusQuantity);
    }
}

// Only Value and AllowMinusQuantity are read, so the names stay as the scheme has them; Checked
// comes from whichever list element GlobalParameterList finds.
void ReadGlobalParameters(TReactionScheme& scheme, const pugi::xml_node& root) {
    ForEachStoredGlobal(root, [&](size_t index, const pugi::xml_node& stored) {
        TKineticVariable& parameter = scheme.GlobalParameters[index];
        parameter.Value = ReadText(stored, "Value");
        parameter.AllowMinusQuantity = ReadBool(stored, "AllowMinusQuantity", false);
        CheckStoredValue(parameter, "GlobalKineticParameter");
    });
    scheme.Flags.GlobalParametersChecked = ReadBool(GlobalParameterList(root), "Checked", false);
}

void BuildDocument(pugi::xml_document& document, TReactionScheme& scheme,
                   const TNumericalSettings& numerical, Interaction& ui) {
    // Discards any earlier content, so a reused document holds only this build.
    document.reset();
    pugi::xml_node root = document.append_child(DocumentRootName);
    pugi::xml_node layers = root.append_child("ListOfLayers");
    // Counts every layer, one whose WriteLayer fails included, since each LayerData is appended
    // before its symbols are written.
    AddAttribute(layers, "NumberOfLayers", static_cast<int>(scheme.Layers.size()));
    int layerId = 0;
    for (auto& layer : scheme.Layers) {
        pugi::xml_node layerData = layers.append_child("LayerData");
        // LayerID numbers the layers from 1 in scheme order.
        AddAttribute(layerData, "LayerID", ++layerId);
        AddAttribute(layerData, "LayerName", layer->Name);
        try {
            WriteLayer(scheme, *layer, layerData);
        } catch (const std::exception&) {
            // The LayerData keeps its ID, its name and whatever symbols were appended before the
            // failure, and the build goes on with the next layer.
            ui.error(messages::SaveLayerFailed);
        }
    }
    pugi::xml_node hint = root.append_child("SymbolHint");
    AddAttribute(hint, "Checked", scheme.Flags.SymbolHintChecked);
    WriteGlobalParameters(scheme, root);
    pugi::xml_node comments = root.append_child("Comments");
    AddAttribute(comments, "Checked", scheme.Flags.CommentsChecked);
    AddAttribute(comments, "Top", scheme.Flags.CommentsTop);
    for (const std::string& line : scheme.Comments)
        comments.append_child(pugi::node_cdata).set_value(line.c_str());
    pugi::xml_node calculation = root.append_child("NumericalCalculation");
    AddAttribute(calculation, "Method", numerical.Method);
    // Written with FormatGeneral; ReadNumericalSettings parses them back with ParseNumber and
    // refuses any value that is not a finite number.
    AddAttribute(calculation, "MaxStepSize", FormatGeneral(numerical.MaxStepSize));
    AddAttribute(calculation, "Convergence", FormatGeneral(numerical.Convergence));
    AddAttribute(calculation, "UseRandSeed", numerical.UseRandSeed);
    AddAttribute(calculation, "RandSeed", numerical.RandSeed);
}

std::string FormatDocument(TReactionScheme& scheme, const TNumericalSettings& numerical,
                           Interaction& ui) {
    pugi::xml_document document;
    // Layer failures are reported inside BuildDocument and still produce a formatted document.
    BuildDocument(document, scheme, numerical, ui);
    return FormatXml(document);
}

bool WriteDocument(TReactionScheme& scheme, const TNumericalSettings& numerical,
                   const std::filesystem::path& path, Interaction& ui) {
    try {
        // The text is built completely before the file is touched, so a failure while building
        // leaves the file alone.
        WriteFileAtomically(path, FormatDocument(scheme, numerical, ui));
        return true;
    } catch (const std::exception&) {
        ui.error(messages::SaveDocumentFailed);
        return false;
    }
}

bool WriteAutosave(TReactionScheme& scheme, const TNumericalSettings& numerical,
                   const std::filesystem::path& path, Interaction& ui) {
    // A scheme with no symbols returns false without writing and without telling the user.
    if (scheme.SymbolCount() == 0) return false;
    try {
        // Written through a temporary file, so the previous autosave stands until the new
        // one is complete.
        WriteFileAtomically(path, FormatDocument(scheme, numerical, ui));
        return true;
    } catch (const std::exception&) {
        ui.error(messages::AutosaveFailed);
        return false;
    }
}

TDocumentReadResult ReadDocumentText(TReactionScheme& scheme, std::string text,
                                     const TDocumentContext& context) {
    TDocumentReadResult result;
    result.Numerical = DocumentDefaultNumericalSettings();
    // Reset before reading, so nothing of the previous scheme survives into the loaded one.
    scheme.Reset();
    try {
        TXmlInput input(std::move(text));
        LoadDocument(scheme, input, context, result);
        result.Ok = true;
        std::string told;
        // Joins all warnings into one message: warnings "A" and "B" give "\r\nA\t\r\nB\t".
        for (const std::string& warning : result.Warnings)
            told += (told.empty() ? "\r\n" : "\t\r\n") + warning;
        if (!told.empty()) context.UI.inform(told + "\t");
    } catch (const std::exception& failure) {
        // A second reset discards whatever LoadDocument added before it threw, leaving the same
        // single "Layer 1" that a document with no layers gets.
        scheme.Reset();
        scheme.AddLayer("Layer 1");
        result.Numerical = DocumentDefaultNumericalSettings();
        result.Cause = failure.what();
        context.UI.error(messages::LoadDocumentFailed);
    }
    return result;
}

TDocumentReadResult ReadDocument(TReactionScheme& scheme, const std::filesystem::path& path,
                                 const TDocumentContext& context) {
    std::string text;
    try {
        // A file that cannot be read ends like a failed parse: a fresh scheme with "Layer 1",
        // default values and the fixed message, and ReadDocumentText is never called.
        text = ReadWholeFile(path);
    } catch (const std::exception& failure) {
        scheme.Reset();
        scheme.AddLayer("Layer 1");
        TDocumentReadResult result;
        result.Numerical = DocumentDefaultNumericalSettings();
        result.Cause = failure.what();
        context.UI.error(messages::LoadDocumentFailed);
        return result;
    }
    TDocumentReadResult result = ReadDocumentText(scheme, std::move(text), context);
    if (result.Ok)
        result.ReadOnly = ::access(path.c_str(), W_OK) != 0;
    else
        result.Cause = path.string() + ": " + result.Cause;
    return result;
}

bool MergeDocument(TReactionScheme& scheme, const std::filesystem::path& path,
                   const TDocumentContext& context) {
    // Captured before MergeInto changes anything. Layer failures are caught inside MergeInto, so
    // the catch below sees failures in reading or parsing the file, finding its root or layer
    // list, and the steps after the layers.
    const size_t layersBefore = scheme.Layers.size();
    const auto globals = scheme.GlobalParameters;
    const auto comments = scheme.Comments;
    // ReadLayer raises these counters for each symbol it reads and MergeReactant raises
    // ShortcutCounter, so they are restored along with the layers.
    const int counters[] = {scheme.ReactantCounter, scheme.ShortcutCounter,
                            scheme.MassActionCounter, scheme.EquationCounter};
    try {
        TXmlInput input(ReadWholeFile(path));
        MergeInto(scheme, input, context);
        return true;
    } catch (const std::exception&) {
        // A failed merge must not cost the user the scheme they are working on.
        while (scheme.Layers.size() > layersBefore)
            scheme.RemoveLayer(*scheme.Layers.back());
        scheme.GlobalParameters = globals;
        scheme.Comments = comments;
        scheme.ReactantCounter = counters[0];
        scheme.ShortcutCounter = counters[1];
        scheme.MassActionCounter = counters[2];
        scheme.EquationCounter = counters[3];
        // Both were last computed with the merged layers present, so they are computed again on
        // the restored scheme.
        scheme.ResolveAllShortcuts(false);
        scheme.RecomputeUsedGlobals();
        context.UI.error(messages::MergeDocumentFailed);
        return false;
    }
}

bool HasDocumentExtension(const std::filesystem::path& path) {
    // extension() gives only the last suffix: "A.KRM" matches, "a.krm.bak" does not.
    return EqualsIgnoreCase(path.extension().string(), ".krm");
}

} // namespace kr
