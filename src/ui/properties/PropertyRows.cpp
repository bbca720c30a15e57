// The rows of a symbol's property sheet and how an accepted row reaches the symbol.
#include "ui/properties/PropertyRows.h"

namespace kr {

namespace {

constexpr const char* kSignalGenerator = "Signal Generator";

void AddReactantRows(const TReactionScheme& scheme, const TReactant& reactant,
                     std::vector<TPropertyRow>& rows) {
    // The Compartment row appears only when the scheme has at least one compartment.
    rows.push_back({"Reactant Type", reactant.ReactantType, false, true, false,
                    TPropertyEditor::ReactantType});
    if (scheme.CompartmentCount() > 0)
        rows.push_back({"Compartment", reactant.Compartment, false, true, false,
                        TPropertyEditor::Compartment});
}

void HideParametersAddGenerator(std::vector<TPropertyRow>& rows) {
    // Starting at 1 keeps the Symbol Name row visible while every later row is hidden; the
    // generator row is appended after them.
    for (size_t i = 1; i < rows.size(); ++i)
        rows[i].Hidden = true;
    rows.push_back({kSignalGenerator, "", false, true, false, TPropertyEditor::SignalGenerator});
}

void BuildShortcutRows(const TReactionScheme& scheme, TShortcut& shortcut,
                       std::vector<TPropertyRow>& rows) {
    scheme.ResolveShortcut(shortcut, true);
    // The first parameter row shows what resolving copied.
    rows.resize(1);
    // Each parameter row carries its index in LocalParameters, which ApplyPropertyRow uses to
    // write the value back.
    for (size_t i = 0; i < shortcut.LocalParameters.size(); ++i) {
        const TKineticVariable& p = shortcut.LocalParameters[i];
        rows.push_back({p.Name, p.Value, p.AllowMinusQuantity, true, false, EditorOfTitle(p.Name),
                        static_cast<int>(i)});
    }
    const TReactant* target = shortcut.Target;
    const std::string& type = target ? target->SymbolType : shortcut.TargetReactantSymbolType;
    if (IsSignalSymbolType(type)) {
        HideParametersAddGenerator(rows);
    } else if (type == "Parameter" || type == "Compartment") {
        // Parameters and compartments keep the name row and their first parameter only, retitled
        // "Value" or "Size"; three parameters, for example, leave two rows.
        rows.resize(std::min<size_t>(rows.size(), 2));
        if (rows.size() > 1) rows[1].Title = type == "Parameter" ? "Value" : "Size";
    } else {
        AddReactantRows(scheme, shortcut, rows);
        for (TPropertyRow& row : rows)
            if (row.Title == "Reactant Type" || row.Title == "Compartment") row.Editable = false;
        // For a bound shortcut the second parameter row is fixed as well.
        if (shortcut.Bound && rows.size() > 2) rows[2].Editable = false;
    }
    // A shortcut's name row and first parameter row are never editable here.
    rows[0].Editable = false;
    if (rows.size() > 1) rows[1].Editable = false;
    // Without a target every row is read-only, matching ApplyPropertyRow, which refuses every row
    // of such a shortcut.
    if (!target)
        for (TPropertyRow& row : rows)
            row.Editable = false;
}

} // namespace

TPropertyEditor EditorOfTitle(const std::string& title) {
    if (title == "Reactant Type") return TPropertyEditor::ReactantType;
    if (title == "Compartment") return TPropertyEditor::Compartment;
    if (title == "Inverse") return TPropertyEditor::Inverse;
    if (title == kSignalGenerator) return TPropertyEditor::SignalGenerator;
    // Any other title gets a plain text editor.
    return TPropertyEditor::Text;
}

std::vector<std::string> CompartmentNames(const TReactionScheme& scheme) {
    std::vector<std::string> names;
    // Only symbols whose SymbolType is "Compartment" are listed, in the order NonShortcutReactants
    // gives them.
    for (const TReactant* r : scheme.NonShortcutReactants())
        if (r->SymbolType == "Compartment") names.push_back(r->SymbolName);
    return names;
}

std::vector<TPropertyRow> BuildPropertyRows(const TReactionScheme& scheme, TSymbol& symbol) {
    std::vector<TPropertyRow> rows;
    rows.push_back({"Symbol Name", symbol.SymbolName});
    // Shortcuts get their own rows and return early.
    if (symbol.symbolClass() == SymbolClass::Shortcut) {
        BuildShortcutRows(scheme, static_cast<TShortcut&>(symbol), rows);
        return rows;
    }
    for (size_t i = 0; i < symbol.LocalParameters.size(); ++i) {
        const TKineticVariable& p = symbol.LocalParameters[i];
        rows.push_back({p.Name, p.Value, p.AllowMinusQuantity, true, false, EditorOfTitle(p.Name),
                        static_cast<int>(i)});
    }
    // Reactions show only the name and parameter rows.
    if (symbol.family() == SymbolFamily::Reaction) return rows;

    auto& reactant = static_cast<TReactant&>(symbol);
    if (reactant.SymbolType == "Parameter" || reactant.SymbolType == "Compartment") {
        // The "Coefficient" of parameters and compartments is not shown.
        rows.resize(std::min<size_t>(rows.size(), 2));
    } else if (reactant.SymbolType == "Reactant") {
        AddReactantRows(scheme, reactant, rows);
    } else {
        HideParametersAddGenerator(rows);
    }
    // For a bound reactant the first two parameter rows, the last row and any Reactant Type row
    // become read-only.
    if (reactant.Bound) {
        // Value, coefficient, reactant type and compartment follow the defining equation.
        if (rows.size() > 1) rows[1].Editable = false;
        if (rows.size() > 2) rows[2].Editable = false;
        // The last row may be the generator, compartment or a parameter row, depending on the
        // type.
        rows.back().Editable = false;
        for (TPropertyRow& row : rows)
            if (row.Title == "Reactant Type") row.Editable = false;
    }
    return rows;
}

bool ApplyPropertyRow(TReactionScheme& scheme, TSymbol& symbol, const TPropertyRow& row,
                      const std::string& text) {
    if (symbol.symbolClass() == SymbolClass::Shortcut && !static_cast<TShortcut&>(symbol).Target)
        return false;
    // The name row is the one without a parameter index; an unchanged name reports no change.
    if (row.Title == "Symbol Name" && row.Parameter < 0) {
        if (text == symbol.SymbolName) return false;
        // Renaming goes through the scheme instead of writing SymbolName directly.
        scheme.Rename(symbol, text);
        return true;
    }
    // An index out of range falls through to the reactant fields below.
    if (row.Parameter >= 0 && row.Parameter < static_cast<int>(symbol.LocalParameters.size())) {
        std::string& value = symbol.LocalParameters[row.Parameter].Value;
        if (value == text) return false;
        value = text;
        return true;
    }
    // Only reactant type and compartment remain; any other row, including the generator row,
    // changes nothing and returns false.
    if (symbol.family() != SymbolFamily::Reactant) return false;
    auto& reactant = static_cast<TReactant&>(symbol);
    std::string* field = nullptr;
    if (row.Editor == TPropertyEditor::ReactantType) field = &reactant.ReactantType;
    if (row.Editor == TPropertyEditor::Compartment) field = &reactant.Compartment;
    // True is returned only when a field actually changed.
    if (!field || *field == text) return false;
    *field = text;
    return true;
}

} // namespace kr
