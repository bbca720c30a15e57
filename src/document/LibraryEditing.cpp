/*
 * Puts together the steps behind "Ok" of a definition dialog and "Delete" of a manager dialog on
 * top of TLibraries: library colours for placed symbols, the dialog questions, detaching placed
 * symbols together with a stale clipboard document, and the ordered flow of checking, asking,
 * detaching and storing. Each step that fails or is refused is reported through Interaction, and
 * the caller learns the outcome from the returned value rather than from an exception.
 */
#include "document/LibraryEditing.h"

#include "document/Clipboard.h"
#include "platform/Errors.h"

namespace kr {

namespace fs = std::filesystem;

// Kinds that have no library keep their current colour.
Colour LibraryEquationColour(EquationKind kind, Colour current) {
    switch (kind) {
    case EquationKind::ReactionStep:
        return 0x3399FF;
    case EquationKind::AlgebraicEquation:
        return 0xFF4500;
    case EquationKind::Event:
        return 0x6A5ACD;
    default:
        return current;
    }
}

// Only TMathematicalEquation symbols in the reaction lists count; a match is counted even when its
// colour does not change.
int RecolourSymbols(TReactionScheme& scheme, const std::string& symbolType, bool libraryDefined) {
    int recoloured = 0;
    for (auto& layer : scheme.Layers)
        for (auto& reaction : layer->Reactions) {
            auto* equation = dynamic_cast<TMathematicalEquation*>(reaction.get());
            if (!equation || equation->SymbolType != symbolType) continue;
            equation->FillColour =
                libraryDefined ? LibraryEquationColour(equation->Kind, equation->FillColour)
                               : UndefinedEquationColour(equation->Kind, equation->FillColour);
            ++recoloured;
        }
    return recoloured;
}

// Matches any reaction-family symbol by SymbolType, whatever its class.
bool SymbolsPlaced(const TReactionScheme& scheme, const std::string& symbolType) {
    for (const auto& layer : scheme.Layers)
        for (const auto& reaction : layer->Reactions)
            if (reaction->SymbolType == symbolType) return true;
    return false;
}

std::string DeleteDefinitionQuestion(EquationKind library, const std::string& name) {
    // Any kind other than algebraic equation or event is worded as a reaction step.
    const char* subject = library == EquationKind::AlgebraicEquation ? "algebraic rule"
                          : library == EquationKind::Event           ? "event"
                                                                     : "reaction step";
    return "\r\nAre you sure you want to delete the " + std::string(subject) + " named [" + name +
           "] ?\t";
}

std::string DetachDefinitionQuestion(EquationKind library, const std::string& name) {
    std::string placed = "reaction-step";
    std::string changed = "reaction step";
    if (library == EquationKind::AlgebraicEquation)
        placed = changed = "algebraic equation";
    else if (library == EquationKind::Event)
        placed = changed = "event";
    // For an event named "Decay" this asks whether the event name of the placed symbols should
    // change to [Decay time stamp].
    return "\r\nThe symbols which have " + placed + " name [" + name +
           "] have already arranged in the Edit Area.\t\r\nAre you sure WinKINO-RAX changes the " +
           changed + " name of these symbols to [" + name +
           " time stamp] ?\t\r\n\t\r\nThe undo action for this operation cannot be used.\t";
}

int DetachDefinitionSymbols(TReactionScheme& scheme, const std::string& symbolType,
                            TTimeStampSource& clock, const fs::path& clipboard, Interaction& ui) {
    // Detaching happens whatever the clipboard check later finds.
    int detached = DetachSymbols(scheme, symbolType, clock);
    std::error_code ignored;
    if (clipboard.empty() || !fs::exists(clipboard, ignored)) return detached;
    bool remove = false;
    try {
        remove = ClipboardHoldsSymbolType(clipboard, symbolType);
    } catch (const Error&) {
        // An unreadable clipboard cannot be pasted either; the open scheme is not touched.
        ui.error(ClipboardCheckFailed);
        remove = true;
    }
    // Errors during removal are ignored through the error_code.
    if (remove) fs::remove(clipboard, ignored);
    return detached;
}

TDefinitionResult AcceptDefinition(const TDefinitionFields& dialogFields, bool fieldsChanged,
                                   const TDefinitionEditContext& context) {
    TDefinitionResult result;
    // The limited fields are used from here on, so the check, the detach and the stored entry all
    // see what the dialog's controls can hold.
    const TDefinitionFields fields = LimitedFields(dialogFields);
    TLibraries& libraries = context.Libraries;
    if (!libraries.IsLoaded(fields.Library)) {
        try {
            // Raised only to obtain the user's message.
            libraries.RequireLoaded(fields.Library);
        } catch (const Error& error) {
            context.UI.error(error.what());
        }
        result.Outcome = TDefinitionOutcome::Failed;
        return result;
    }
    TDefinitionCheck check = CheckDefinition(fields, libraries);
    // The outcome stays Refused, and Focus names the field to return to.
    if (!check.Accepted()) {
        context.UI.error(check.Message);
        result.Focus = check.Field;
        return result;
    }
    // The definition name is the symbol type that placed symbols carry.
    if (fieldsChanged && SymbolsPlaced(context.Scheme, fields.Name)) {
        if (context.UI.ask(DetachDefinitionQuestion(fields.Library, fields.Name)) !=
            Interaction::Answer::Yes) {
            result.Outcome = TDefinitionOutcome::Cancelled;
            return result;
        }
        // Detaching happens before the library is written and is not undone if writing fails.
        result.Detached = DetachDefinitionSymbols(context.Scheme, fields.Name, context.TimeStamps,
                                                  context.Clipboard, context.UI);
    }
    // Set before storing: a file that cannot be written still gives Written, with Saved false.
    result.Outcome = TDefinitionOutcome::Written;
    try {
        libraries.StoreDefinition(fields, check.LocalParameters);
        result.Saved = true;
    } catch (const Error& error) {
        context.UI.error(error.what());
    }
    return result;
}

bool DeleteDefinition(TLibraries& libraries, EquationKind library, const std::string& name,
                      TReactionScheme& scheme, Interaction& ui) {
    // The user is asked before the library and the entry are checked.
    if (ui.ask(DeleteDefinitionQuestion(library, name)) != Interaction::Answer::Yes) return false;
    // When the library is loaded but has no such entry, RequireLoaded raises nothing, so false is
    // returned without a message.
    if (!libraries.IsLoaded(library) || !libraries.Definition(library, name)) {
        try {
            libraries.RequireLoaded(library);
        } catch (const Error& error) {
            ui.error(error.what());
        }
        return false;
    }
    // Recolouring comes before removal and stays even when writing the file fails.
    RecolourSymbols(scheme, name, false);
    try {
        libraries.RemoveDefinition(library, name);
    } catch (const Error& error) {
        ui.error(error.what()); // the entry is gone from memory all the same
    }
    return true;
}

} // namespace kr
