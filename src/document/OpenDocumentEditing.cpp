// The layer commands, the undo history and the validity of results of the open document.
#include "document/OpenDocument.h"

#include "document/DocumentMessages.h"

#include <algorithm>
#include <cstring>

namespace kr {

// Builds the error text for a layer name already held by another layer; the leading "\r\n" and the
// trailing tab are part of the returned string.
std::string messages::LayerNameTaken(const std::string& name) {
    return "\r\n" + name + " has already existed.\t";
}

std::string messages::DeleteLayerQuestion(const std::string& name) {
    return "\r\nAre you sure delete the layer named [" + name + "] ?\t";
}

// Counts parameters whose Value is exactly "unknown" in the global parameters and in the local
// parameters of every layer's reactants and reactions. ResultsProduced stores this count and
// ResultsValid compares against it, so only the number matters. For example, results made with 3
// unknowns stay valid if one unknown gets a number and another number becomes "unknown", since the
// count is still 3.
int CountUnknownValues(const TReactionScheme& scheme) {
    auto unknowns = [](const std::vector<TKineticVariable>& parameters) {
        return static_cast<int>(std::count_if(parameters.begin(), parameters.end(),
                                              [](const auto& p) { return p.Value == "unknown"; }));
    };
    int count = 0;
    for (const TKineticVariable& global : scheme.GlobalParameters)
        count += global.Value == "unknown";
    for (const auto& layer : scheme.Layers) {
        // A shortcut only mirrors its target's value.
        for (const auto& reactant : layer->Reactants)
            if (reactant->symbolClass() != SymbolClass::Shortcut)
                count += unknowns(reactant->LocalParameters);
        for (const auto& reaction : layer->Reactions)
            count += unknowns(reaction->LocalParameters);
    }
    return count;
}

// Accepts the keys allowed while typing a layer name: the Ctrl+C, Ctrl+V and Ctrl+X control codes,
// backspace, ASCII digits and letters, and the listed punctuation. The '\0' test is needed because
// strchr also finds the string's terminating null, so '\0' would otherwise pass.
bool IsLayerNameKey(char key) {
    constexpr char CtrlC = 0x03, CtrlV = 0x16, CtrlX = 0x18, Backspace = '\b';
    if (key == CtrlC || key == CtrlV || key == CtrlX || key == Backspace) return true;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'))
        return true;
    return key != '\0' && std::strchr(" !\"#%&()+,-./@_", key) != nullptr;
}

namespace {

bool LayerNameTaken(const TReactionScheme& scheme, const std::string& name,
                    const TLayer* except = nullptr) {
    // Skips `except` so that a layer being renamed is not counted as clashing with itself.
    return std::any_of(scheme.Layers.begin(), scheme.Layers.end(), [&](const auto& layer) {
        return layer.get() != except && layer->Name == name;
    });
}

// Characters of a UTF-8 text (continuation bytes do not count).
size_t CharacterCount(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Bytes of the form 10xxxxxx continue a multi-byte UTF-8 character, so "Café" is 5 bytes
        // but counts as 4 characters.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

// layerCounter_ only rises, and the loop skips names already in use. If the counter is 2 and
// "Layer 3" exists, the loop tries "Layer 3", then takes "Layer 4". It neither clears undo nor
// sets modified_; its callers do that.
TLayer& TOpenDocument::AppendLayer() {
    // A read or merged document may already hold a layer of the next name.
    std::string name;
    do
        name = "Layer " + std::to_string(++layerCounter_);
    while (LayerNameTaken(scheme_, name));
    return scheme_.AddLayer(name);
}

TLayer& TOpenDocument::CreateLayer() {
    // Layer commands empty the undo history instead of recording a step, so Undo can never step
    // back across them.
    undo_.Clear();
    TLayer& layer = AppendLayer();
    modified_ = true;
    return layer;
}

TLayerRename TOpenDocument::RenameLayer(TLayer& layer, const std::string& name) {
    // Checks run in this order: blank (empty or only spaces), too long in UTF-8 characters,
    // unchanged, then taken by another layer. Every failure except Unchanged reports through ui_.
    // Unchanged leaves the undo history and modified_ as they are.
    if (name.find_first_not_of(' ') == std::string::npos) {
        ui_.error(messages::BlankLayerName);
        return TLayerRename::Blank;
    }
    if (CharacterCount(name) > MaxLayerNameLength) {
        ui_.error(messages::LayerNameTooLong);
        return TLayerRename::TooLong;
    }
    if (name == layer.Name) return TLayerRename::Unchanged;
    if (LayerNameTaken(scheme_, name, &layer)) {
        ui_.error(messages::LayerNameTaken(name));
        return TLayerRename::Taken;
    }
    layer.Name = name;
    undo_.Clear();
    modified_ = true;
    return TLayerRename::Renamed;
}

bool TOpenDocument::DeleteLayer(TLayer& layer) {
    // Any answer other than Yes leaves the document untouched.
    if (ui_.ask(messages::DeleteLayerQuestion(layer.Name)) != Interaction::Answer::Yes)
        return false;
    scheme_.RemoveLayer(layer);
    undo_.Clear();
    // Deleting the last layer puts a fresh numbered layer in its place, so the scheme never ends
    // up with no layers.
    if (scheme_.Layers.empty()) AppendLayer();
    scheme_.RecomputeUsedGlobals();
    modified_ = true;
    return true;
}

void TOpenDocument::MoveLayer(size_t from, size_t to) {
    auto& layers = scheme_.Layers;
    // Equal or out-of-range indices are ignored without a message.
    if (from == to || from >= layers.size() || to >= layers.size()) return;
    auto moved = std::move(layers[from]);
    layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(from));
    // `to` indexes the shortened list, so the layer ends at final position `to`. With A B C D and
    // from 0, to 2: the erase gives B C D, and the insert gives B C A D.
    layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    undo_.Clear();
    modified_ = true;
}

// If BuildSnapshot throws, this returns false and leaves both the history and modified_ unchanged.
// On success it marks the document modified. DropSnapshot reverses both effects: it removes the
// top snapshot and puts modified_ back to the value the caller passes.
bool TOpenDocument::TakeSnapshot(const TEditorView& view) {
    std::string snapshot;
    try {
        snapshot = BuildSnapshot(scheme_, view, ui_);
    } catch (const std::exception&) {
        return false; // the action goes on without an undo step
    }
    undo_.Push(std::move(snapshot));
    modified_ = true;
    return true;
}

void TOpenDocument::DropSnapshot(bool wasModified) {
    undo_.DropTop();
    modified_ = wasModified;
}

std::optional<TRestoredView> TOpenDocument::Restore(const std::string& snapshot) {
    std::optional<TRestoredView> view;
    try {
        view = RestoreSnapshot(scheme_, snapshot, ui_, libraries_);
    } catch (const std::exception&) {
        // Only a snapshot that is not a document at all gets here.
        ui_.error(messages::LoadLayerFailed);
    }
    // modified_ is set even when restoring failed and the returned view is empty.
    modified_ = true;
    return view;
}

std::optional<TRestoredView> TOpenDocument::Undo(const TEditorView& present,
                                                 const std::function<bool()>& guard) {
    // A guard, when given, can cancel the step. It runs after the present state has been recorded.
    if (!undo_.CanUndo()) return std::nullopt;
    // Undo from the last snapshot first records the present state for Redo.
    if (undo_.AtLast()) TakeSnapshot(present);
    if (guard && !guard()) return std::nullopt;
    const std::string* snapshot = undo_.StepBack();
    // An empty optional means nothing was restored.
    if (!snapshot) return std::nullopt;
    return Restore(*snapshot);
}

std::optional<TRestoredView> TOpenDocument::Redo(const std::function<bool()>& guard) {
    // The guard and a missing snapshot stop Redo as they stop Undo.
    if (!undo_.CanRedo()) return std::nullopt;
    if (guard && !guard()) return std::nullopt;
    const std::string* snapshot = undo_.StepForward();
    if (!snapshot) return std::nullopt;
    std::optional<TRestoredView> view = Restore(*snapshot);
    // The present state is the last snapshot once more; it need not be kept twice.
    undo_.DropTop();
    return view;
}

// Property sheet edits also empty the history. They set only Edits.PropertySheet and leave
// modified_ alone.
void TOpenDocument::PropertyValuesChanged() {
    undo_.Clear();
    Edits.PropertySheet = true;
}

void TOpenDocument::ResultsProduced() {
    hasResults_ = true;
    resultsUnknowns_ = CountUnknownValues(scheme_);
}

bool TOpenDocument::ResultsValid() const {
    // Results are valid only after ResultsProduced has been called, and only while the count of
    // "unknown" values is still the one stored then.
    return hasResults_ && CountUnknownValues(scheme_) == resultsUnknowns_;
}

} // namespace kr
