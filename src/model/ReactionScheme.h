#pragma once

#include "model/Layer.h"
#include "model/Symbol.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// The document-wide panels and flags stored with a scheme.
struct TDocumentFlags {
    bool SymbolHintChecked = false;
    bool GlobalParametersChecked = false;
    bool CommentsChecked = false;
    int CommentsTop = 492;
};

// Answers which library defines a symbol type; implemented by the libraries,
// used to decide the kind and colour of an equation-defined symbol.
class TSymbolTypeDirectory {
public:
    virtual ~TSymbolTypeDirectory() = default;
    virtual bool InStandardSymbols(const std::string& symbolType) const = 0;
    // library is ReactionStep, AlgebraicEquation or Event.
    virtual bool InLibrary(EquationKind library, const std::string& symbolType) const = 0;
};

// The open reaction scheme: layers of symbols, the 26 global kinetic parameters,
// the comment lines and the naming counters.
class TReactionScheme {
public:
    TReactionScheme();

    std::vector<std::unique_ptr<TLayer>> Layers;
    std::array<TKineticVariable, 26> GlobalParameters; // "GA" .. "GZ"
    std::array<bool, 26> GlobalUsed{};
    std::vector<std::string> Comments;
    TDocumentFlags Flags;

    int ReactantCounter = 0;
    int ShortcutCounter = 0;
    int MassActionCounter = 0;
    int EquationCounter = 0;

    // Back to a new scheme: no layers, counters 0, global parameters reset, no comments.
    void Reset();
    TLayer& AddLayer(const std::string& name);
    // Removes every symbol of the layer (connections cleared first) and resets the counters.
    void ClearLayer(TLayer& layer);
    void RemoveLayer(TLayer& layer);
    TLayer* LayerOf(const TSymbol& symbol) const;
    size_t SymbolCount() const;

    // Derived lists over all layers, sorted by SymbolName (byte-wise exchange sort);
    // building a list refreshes each symbol's LayerName.
    std::vector<TReactant*> ReactantSymbols() const; // shortcuts included
    std::vector<TReactant*> NonShortcutReactants() const;
    std::vector<TReaction*> ReactionSymbols() const;
    std::vector<TShortcut*> ShortcutsNamed(const std::string& name) const;
    int CompartmentCount() const;

    bool IsNameFree(const std::string& name) const;
    std::string UniqueName(const std::string& name) const;
    TReactant* FindTarget(const std::string& name) const;
    TSymbol* FindByName(const std::string& name) const;

    // Creates a symbol from a template on `layer`, named by the class counter and
    // placed with its centre at (x, y); gridSize > 0 snaps the corner to the grid.
    TSymbol& CreateSymbol(TLayer& layer, const TSymbol& templateSymbol, int x, int y,
                          int gridSize = 0);
    // Creates a shortcut to `target` on `layer` from the "Shortcut" template.
    TShortcut& CreateShortcut(TLayer& layer, const TSymbol& shortcutTemplate, TReactant& target,
                              int x, int y, int gridSize = 0);
    // Removes a symbol from its layer after every reaction dropped its connections to it.
    void DeleteSymbol(TSymbol& symbol);

    // Applies the connection rules; returns false when the rules refuse the pair.
    bool Connect(TReactant& reactant, TReaction& reaction, ConnectionRole role, int slot = 0);
    void RemoveConnectionsTo(TSymbol& symbol);
    void ClearConnections(TReaction& reaction);
    void Bind(TReactant& product, TMathematicalEquation& equation);
    void Unbind(TReactant& product);

    // Raises Error with the user's message when the name is refused; renames shortcuts too.
    void Rename(TSymbol& symbol, const std::string& newName);
    // Sets every local parameter of that name; true when a text changed.
    bool SetLocalParameter(TSymbol& symbol, const std::string& name, const std::string& value);

    void ResolveShortcut(TShortcut& shortcut, bool copyValues) const;
    void ResolveAllShortcuts(bool copyValues) const;
    void NormalizeCompartments();
    void RecomputeUsedGlobals();
};

// The current value text of a reactant-family symbol (its initial quantity).
std::string CurrentValue(const TReactant& reactant);

// Encodes an equation for a symbol's local parameters; raises Error("Cannot parse").
std::string EncodeEquation(const std::string& text, const std::vector<TKineticVariable>& locals);
// Length of the number that starts with `word` at `pos` of an equation text, 0 when it is
// none; a mantissa ending in "E" takes the signed exponent after it ("1E-3").
size_t EquationNumberLength(std::string_view text, size_t pos, std::string_view word);
// Encodes every equation text of the symbol (main, trigger, else, delay, priority).
void EncodeEquations(TMathematicalEquation& equation);
// Converts legacy numbered names (S1 -> SA, V1 -> first local); raises Error("Cannot parse").
std::string ConvertLegacyNames(const std::string& text, const std::vector<TKineticVariable>& locals,
                               bool standardReactionStep);

// Sets kind and colour from the libraries and the stored "Type" / legacy "Algebraic" attributes.
void AssignEquationKind(TMathematicalEquation& equation, const TSymbolTypeDirectory* directory,
                        const std::optional<std::string>& storedType,
                        const std::optional<std::string>& legacyAlgebraic);

// The text of the coefficient label of a Reactant or Shortcut: its "Coefficient" text,
// or empty when that text converts to exactly 1 (and for every other type).
std::string CoefficientLabel(const TReactant& reactant);

// The value of a signal symbol ("Sine Wave", "Square Wave", "Ramp Signal", "Uniform Noise",
// "Gaussian Noise") at time 0; the noises give their deterministic part
// (Base, Mean). Parameter texts that are not numbers count as 0.
double SignalValueAtTime0(const TReactant& signal);

// Key filters of the editor. Backspace is '\b'.
// A symbol-name key is accepted or discarded.
bool IsNameCharacter(char key);
// A key typed into a value row of title `rowTitle`: the character to insert
// (possibly changed in case), or '\0' when the key is discarded.
char FilterValueKey(const std::string& rowTitle, char key);

// Checks a property value typed into the row `rowTitle`. Returns the text to keep
// (a "Coefficient" is rewritten in its shortest form) or raises Error with the message.
std::string CheckPropertyValue(const std::string& rowTitle, const std::string& text,
                               bool allowMinus);

} // namespace kr
