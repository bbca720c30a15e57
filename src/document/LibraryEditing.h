#pragma once

#include "document/DetachSymbols.h"
#include "document/Libraries.h"
#include "document/LibraryValidation.h"
#include "model/ReactionScheme.h"
#include "platform/Interaction.h"

#include <filesystem>
#include <string>

namespace kr {

// Fill colour of an equation-defined symbol whose type its library defines.
Colour LibraryEquationColour(EquationKind kind, Colour current);

// Gives every equation-defined symbol of `symbolType` the library colour of its kind, or
// the undefined colour. Returns how many symbols were recoloured; recolouring as
// library-defined marks the document modified when that is above 0.
int RecolourSymbols(TReactionScheme& scheme, const std::string& symbolType, bool libraryDefined);

// True when a reaction-family symbol of `symbolType` is placed on any layer.
bool SymbolsPlaced(const TReactionScheme& scheme, const std::string& symbolType);

// The questions of the library dialogs.
std::string DeleteDefinitionQuestion(EquationKind library, const std::string& name);
std::string DetachDefinitionQuestion(EquationKind library, const std::string& name);

inline constexpr const char* ClipboardCheckFailed =
    "\r\nFile I/O Error in SetModifiedIniDataSymbolType.\t";

// Detaches the placed symbols of `symbolType` (each gets a type of its own with a time
// stamp) and deletes the clipboard document at `clipboard` (empty: none) when it holds a
// symbol of that type, since pasting it would bring back the old definition. A clipboard
// that cannot be read is reported and deleted. Returns how many symbols were detached; the
// caller marks the document modified and clears the undo history when that is above 0.
int DetachDefinitionSymbols(TReactionScheme& scheme, const std::string& symbolType,
                            TTimeStampSource& clock, const std::filesystem::path& clipboard,
                            Interaction& ui);

// What "Ok" of a definition dialog works on.
struct TDefinitionEditContext {
    TLibraries& Libraries;
    TReactionScheme& Scheme;
    Interaction& UI;
    TTimeStampSource& TimeStamps;
    std::filesystem::path Clipboard; // the clipboard document; empty when there is none
};

enum class TDefinitionOutcome {
    Refused,   // a check failed; its message was shown, the dialog stays open on Focus
    Cancelled, // the user kept the placed symbols; the dialog closes, nothing changed
    Failed,    // the library could not be read at start-up; nothing changed
    Written,   // the definition is in the library (Saved tells whether the file was written)
};

struct TDefinitionResult {
    TDefinitionOutcome Outcome = TDefinitionOutcome::Refused;
    TDefinitionField Focus = TDefinitionField::None;
    int Detached = 0; // above 0: the document is modified and the undo history must be cleared
    bool Saved = false;
};

// "Ok" of a definition dialog: checks the fields (as the dialog's controls limit them),
// offers to detach placed symbols of the type when `fieldsChanged` since the dialog was
// shown, and writes the definition. A library file that cannot be written is reported;
// the change stays in memory. The "Add ... Library" commands recolour the symbols of the
// type as library-defined afterwards (RecolourSymbols).
TDefinitionResult AcceptDefinition(const TDefinitionFields& fields, bool fieldsChanged,
                                   const TDefinitionEditContext& context);

// "Delete" of a manager dialog: asks, then recolours the placed symbols of the type as
// undefined (they keep their own copy of the definition), removes the entry and writes the
// library. Returns whether the entry was removed.
bool DeleteDefinition(TLibraries& libraries, EquationKind library, const std::string& name,
                      TReactionScheme& scheme, Interaction& ui);

} // namespace kr
