/*
 * Checks library definition fields from the add and modify dialogs and limits what may be typed
 * into them. CheckDefinition runs one TDefinitionChecker: it checks the name, then parses every
 * equation field of the kind in check mode. While parsing, it gathers the kinetic parameter names
 * and the substrate and modifier letters used, then compares these with the declared slot and
 * parameter counts. The first failure records a dialog message and the field to focus. On success,
 * the gathered names come back as the local parameters BuildDefinition writes.
 */
#include "document/LibraryValidation.h"
#include "document/Libraries.h"

#include "expression/Interpreter.h"
#include "model/ReactionScheme.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace kr {

namespace {

using Field = TDefinitionField;

constexpr const char* MathLabel = "Mathematical Equation";
constexpr const char* TriggerLabel = "Trigger Equation";

// Refusal texts start with "\r\n" and end each line with "\t", the layout every message in this
// file follows.
std::string NameClash(EquationKind library, const std::string& name, const std::string& clash) {
    const std::string label = NameLabel(library);
    return "\r\n" + label + " [" + name + "] " + clash + "\t\r\nPlease input other " + label +
           ".\t";
}

std::string ParseError(const std::string& what, const std::string& check) {
    return "\r\n" + what + " parse error.\t\r\nPlease check " + check + ".\t";
}

std::string LogicalOperator(const std::string& where) {
    return "\r\nThe logical operator cannot be used in the " + where + ".\t\r\nPlease check " +
           where + ".\t";
}

std::string TooLong(const std::string& what) {
    return "\r\nThe length of " + what + " must be less than equal 256.\t\r\nPlease check " + what +
           ".\t";
}

constexpr const char* DelayMessage =
    "\r\nDelay must be greater than equal 0, or equation.\t\r\nPlease check Delay.\t";
constexpr const char* PriorityMessage = "\r\nPriority must be less than equal 1000 and greater "
                                        "than equal -1000, or equation.\t\r\nPlease check "
                                        "Priority.\t";

// Plain substring search, so a word inside a longer word counts as a match.
bool ContainsAny(const std::string& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char* word) { return text.find(word) != std::string::npos; });
}

// Refusals of the slot and count checks, worded per dialog.
struct TSlotTexts {
    std::string ParseError;       // first line
    std::string Where;            // "Mathematical Equation" or "Event"
    std::string Check;            // "Please check ..." without the counted field
    bool QuoteSubstrates = false; // reaction steps write 'SA'
};

// Picks wording per kind; the reaction step text mentions trigger and else only when the
// biochemical switch is on.
TSlotTexts SlotTexts(const TDefinitionFields& fields) {
    switch (fields.Library) {
    case EquationKind::AlgebraicEquation:
        return {"\r\nMathematical Equation parse error.\t", MathLabel,
                "Please check Mathematical Equation", false};
    case EquationKind::Event:
        return {"\r\nTrigger Equation and Mathematical Equation parse error.\t", "Event",
                "Please check Trigger Equation, Mathematical Equation", false};
    default:
        return {"\r\nMathematical Equation parse error.\t", MathLabel,
                fields.BiochemicalSwitch
                    ? "Please check Mathematical Equation, Trigger Equation, Else"
                    : "Please check Mathematical Equation",
                true};
    }
}

// "A" for letter 0.
std::string Letter(int index) {
    // Valid for indexes 0 to 25, the range of the letter arrays.
    return std::string(1, static_cast<char>('A' + index));
}

// Holds references to the fields and libraries, so it must not outlive them; CheckDefinition uses
// it as a temporary. Parse calls accumulate into names_, substrates_ and modifiers_, so Equations
// must run before Slots and Count.
class TDefinitionChecker {
public:
    TDefinitionChecker(const TDefinitionFields& fields, const TLibraryDefinitions& libraries)
        : fields_(fields), libraries_(libraries) {}

    // The && chain stops at the first refusal and leaves its message and field in check_. Local
    // parameters are returned only when every step passes.
    TDefinitionCheck Run() {
        if (Names() && Equations() && Slots() && Count())
            check_.LocalParameters = names_;
        else
            check_.LocalParameters.clear();
        return check_;
    }

private:
    // Returns false so that callers can write return Refuse(...).
    bool Refuse(std::string message, Field field) {
        check_.Message = std::move(message);
        check_.Field = field;
        return false;
    }

    // Fields from FieldsFromDefinition have IsNew false, so modifying a definition never re-checks
    // its name. The order is: empty name, built-in or standard symbol name, any of the three
    // libraries, then an empty default symbol name.
    bool Names() {
        if (!fields_.IsNew) return true;
        const EquationKind library = fields_.Library;
        const std::string& name = fields_.Name;
        if (name.empty())
            return Refuse("\r\n" + std::string(NameLabel(library)) + " does not input.\t\r\n" +
                              "Please input the " + NameLabel(library) + ".\t",
                          Field::Name);
        // Built-in type names select the symbol's class, so they stay refused even when the
        // standard symbols document is missing.
        const bool builtIn = IsReactantSymbolType(name) || name == "Shortcut" ||
                             name == "Mass Action" || IsStandardReactionStepName(name);
        if (builtIn || libraries_.InStandardSymbols(name))
            return Refuse(NameClash(library, name,
                                    library == EquationKind::AlgebraicEquation
                                        ? "has existed in the Standard Symbols."
                                        : "exists in the Standard Symbols."),
                          Field::Name);
        // A name is refused when any of the three libraries holds it, not only the one being
        // edited.
        for (EquationKind other :
             {EquationKind::ReactionStep, EquationKind::AlgebraicEquation, EquationKind::Event})
            if (libraries_.InLibrary(other, name))
                return Refuse(NameClash(library, name,
                                        "has already defined in the " +
                                            std::string(LibraryLayerName(other)) + "."),
                              Field::Name);
        if (fields_.DefaultSymbolName.empty())
            return Refuse("\r\nDefault Symbol Name has not been input.\t\r\nPlease input "
                          "Default Symbol Name.\t",
                          Field::DefaultSymbolName);
        return true;
    }

    // Parses one field in check mode and adds what it uses; false on any error.
    bool Parse(const std::string& text) {
        // An empty field counts as a parse error. Names already seen are not added again, so
        // names_ lists each parameter once, in order of first use across every parsed field.
        // Letter flags only ever switch on.
        if (text.empty()) return false;
        try {
            TCheckResult result = CheckExpression(text, context_);
            for (std::string& name : result.UsedNames)
                if (std::find(names_.begin(), names_.end(), name) == names_.end())
                    names_.push_back(std::move(name));
            for (size_t i = 0; i < 26; ++i) {
                substrates_[i] = substrates_[i] || result.UsedSubstrateLetters[i];
                modifiers_[i] = modifiers_[i] || result.UsedModifierLetters[i];
            }
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Each kind parses its own fields first; Encodable then encodes the same fields with the names
    // gathered so far.
    bool Equations() {
        switch (fields_.Library) {
        case EquationKind::AlgebraicEquation:
            if (!Parse(fields_.MathematicalEquation))
                return Refuse(ParseError(MathLabel, MathLabel), Field::MathematicalEquation);
            break;
        case EquationKind::Event:
            if (!EventEquations()) return false;
            break;
        default:
            if (!ReactionStepEquations()) return false;
        }
        return Encodable();
    }

    // Compares without regard to case, so a parameter named "on" or "HIGH" is refused too.
    bool ReservedNames() {
        for (const std::string& name : names_)
            for (const char* word : {"On", "Off", "High", "Low"})
                if (EqualsIgnoreCase(name, word))
                    return Refuse("\r\nThe kinetic parameter named " + std::string(word) +
                                      " is a reserved word.\t\r\nPlease check Mathematical "
                                      "Equation.\t",
                                  Field::MathematicalEquation);
        return true;
    }

    // The main equation is refused for upper-case operator words anywhere in it, while the else
    // equation is refused only for space-surrounded ones; the trigger is not checked for them.
    // Trigger and else must be non-empty and within MaxSwitchEquationLength before they are
    // parsed.
    bool ReactionStepEquations() {
        const std::string& main = fields_.MathematicalEquation;
        if (!Parse(main))
            return Refuse(ParseError(MathLabel, MathLabel), Field::MathematicalEquation);
        // Upper-case operator words are refused even inside longer words (FLOOR, RANDU).
        if (ContainsAny(main, {"AND", "OR", "NOT", "XOR"}))
            return Refuse(LogicalOperator(MathLabel), Field::MathematicalEquation);
        // Checked now, then again after trigger and else are parsed, because those can add names.
        if (!ReservedNames()) return false;
        if (!fields_.BiochemicalSwitch) return true;
        const std::string& trigger = fields_.TriggerEquation;
        const std::string& otherwise = fields_.ElseEquation;
        if (trigger.empty())
            return Refuse(ParseError(TriggerLabel, TriggerLabel), Field::TriggerEquation);
        if (trigger.size() > MaxSwitchEquationLength)
            return Refuse(TooLong(TriggerLabel), Field::TriggerEquation);
        if (otherwise.empty()) return Refuse(ParseError("Else", "Else"), Field::ElseEquation);
        if (otherwise.size() > MaxSwitchEquationLength)
            return Refuse(TooLong("Else Equation"), Field::ElseEquation);
        if (ContainsAny(otherwise, {" AND ", " OR ", " NOT ", " XOR "}))
            return Refuse(LogicalOperator("Else"), Field::ElseEquation);
        if (!Parse(trigger))
            return Refuse(ParseError(TriggerLabel, TriggerLabel), Field::TriggerEquation);
        if (!Parse(otherwise))
            return Refuse(ParseError("Else Equation", "Else Equation"), Field::ElseEquation);
        // The switch thresholds use these words, so the trigger and else may not either.
        return ReservedNames();
    }

    bool ElseEnabled() const { return fields_.Execute == "Always"; }

    // Trigger and main equation must parse; the else is parsed only while Execute is "Always",
    // matching BuildDefinition, which drops it otherwise. Delay and priority may be numbers or
    // expressions: a delay of "-1" is refused, while "k*2" goes to Parse; a priority of "1500" is
    // refused, while "-1000" passes. An expression here adds its names to names_, so it counts
    // toward the parameter number.
    bool EventEquations() {
        if (!Parse(fields_.TriggerEquation))
            return Refuse(ParseError(TriggerLabel, TriggerLabel), Field::TriggerEquation);
        if (!Parse(fields_.MathematicalEquation))
            return Refuse(ParseError(MathLabel, MathLabel), Field::MathematicalEquation);
        if (ElseEnabled() && !Parse(fields_.ElseEquation))
            return Refuse(ParseError(MathLabel, "Else"), Field::ElseEquation);
        if (std::optional<double> delay = ParseNumber(fields_.Delay)) {
            if (*delay < 0) return Refuse(DelayMessage, Field::Delay);
        } else if (!Parse(fields_.Delay)) {
            return Refuse(DelayMessage, Field::Delay);
        }
        if (std::optional<double> priority = ParseNumber(fields_.PriorityEquation)) {
            if (*priority < -1000 || *priority > 1000)
                return Refuse(PriorityMessage, Field::Priority);
        } else if (!Parse(fields_.PriorityEquation)) {
            return Refuse(PriorityMessage, Field::Priority);
        }
        // Space-surrounded logical operators are refused in every event field except the trigger.
        const std::initializer_list<const char*> spaced = {" AND ", " OR ", " NOT ", " XOR "};
        if (ContainsAny(fields_.MathematicalEquation, spaced))
            return Refuse(LogicalOperator(MathLabel), Field::MathematicalEquation);
        if (ElseEnabled() && ContainsAny(fields_.ElseEquation, spaced))
            return Refuse(LogicalOperator("Else"), Field::ElseEquation);
        if (ContainsAny(fields_.Delay, spaced))
            return Refuse(LogicalOperator("Delay"), Field::Delay);
        if (ContainsAny(fields_.PriorityEquation, spaced))
            return Refuse(LogicalOperator("Priority"), Field::Priority);
        return true;
    }

    // A text the grammar accepts can still defeat the equation encoding that every document
    // load runs (a tab between words, say); such a definition would break each document
    // using it, so it is refused here with the field's parse error.
    bool Encodable() {
        // Each gathered name is offered as a local with value "1.0", as BuildDefinition stores
        // them; only Error from the encoder is caught.
        std::vector<TKineticVariable> locals;
        for (const std::string& name : names_)
            locals.push_back({name, "1.0", false});
        auto encodes = [&](const std::string& text) {
            try {
                EncodeEquation(text, locals);
                return true;
            } catch (const Error&) {
                return false;
            }
        };
        const bool event = fields_.Library == EquationKind::Event;
        const bool switched =
            fields_.Library == EquationKind::ReactionStep && fields_.BiochemicalSwitch;
        // The trigger is encoded only where the kind has one: always for events, and for reaction
        // steps only when switched.
        if ((event || switched) && !encodes(fields_.TriggerEquation))
            return Refuse(ParseError(TriggerLabel, TriggerLabel), Field::TriggerEquation);
        if (!encodes(fields_.MathematicalEquation))
            return Refuse(ParseError(MathLabel, MathLabel), Field::MathematicalEquation);
        if (switched && !encodes(fields_.ElseEquation))
            return Refuse(ParseError("Else Equation", "Else Equation"), Field::ElseEquation);
        if (event) {
            if (ElseEnabled() && !encodes(fields_.ElseEquation))
                return Refuse(ParseError(MathLabel, "Else"), Field::ElseEquation);
            if (!encodes(fields_.Delay)) return Refuse(DelayMessage, Field::Delay);
            if (!encodes(fields_.PriorityEquation)) return Refuse(PriorityMessage, Field::Priority);
        }
        return true;
    }

    // For reaction steps, each substrate letter below the declared count must be used, and none at
    // or above it. With 2 substrates, an equation using only SA is refused for 'SB', and one using
    // SC is refused for 'SC'. Other kinds may use no substrate letter. Modifiers follow the same
    // two rules for every kind. std::max keeps a negative count from starting a loop at a negative
    // index.
    bool Slots() {
        const TSlotTexts texts = SlotTexts(fields_);
        if (fields_.Library == EquationKind::ReactionStep) {
            const std::string tail = texts.Check + " and Number of Substrates.\t";
            for (int i = 0; i < 26; ++i) {
                if (i < fields_.NumberOfSubstrates && !substrates_[i])
                    return Refuse("\r\nMathematical Equation parse error !\t\r\nSubstrate 'S" +
                                      Letter(i) + "' does not exist in Mathematical Equation." +
                                      "\t\r\n" + tail,
                                  Field::MathematicalEquation);
            }
            for (int i = std::max(fields_.NumberOfSubstrates, 0); i < 26; ++i) {
                if (substrates_[i])
                    return Refuse("\r\nMathematical Equation parse error !\t\r\nSubstrate name "
                                  "'S" +
                                      Letter(i) + "' cannot be used.\t\r\n" + tail,
                                  Field::MathematicalEquation);
            }
        } else {
            for (int i = 0; i < 26; ++i)
                if (substrates_[i])
                    return Refuse(texts.ParseError + "\r\nSubstrate S" + Letter(i) +
                                      " cannot use in " + texts.Where + ".\t\r\n" +
                                      (fields_.Library == EquationKind::Event
                                           ? "Please check Trigger Equation and Mathematical "
                                             "Equation.\t"
                                           : "Please check Mathematical Equation.\t"),
                                  Field::MathematicalEquation);
        }
        // The counted field is appended to the per-kind check text, giving for example "Please
        // check Mathematical Equation and Number of Modifiers.".
        const std::string tail = texts.Check + " and Number of Modifiers.\t";
        for (int i = 0; i < 26; ++i)
            if (i < fields_.NumberOfModifiers && !modifiers_[i])
                return Refuse(texts.ParseError + "\r\nModifier M" + Letter(i) +
                                  " does not exist in " + texts.Where + ".\t\r\n" + tail,
                              Field::MathematicalEquation);
        for (int i = std::max(fields_.NumberOfModifiers, 0); i < 26; ++i)
            if (modifiers_[i])
                return Refuse(texts.ParseError + "\r\nModifier name M" + Letter(i) +
                                  " cannot be used.\t\r\n" + tail,
                              Field::MathematicalEquation);
        return true;
    }

    // The declared parameter count must equal the number of distinct names gathered from all
    // parsed fields, an event's delay and priority expressions included.
    bool Count() {
        if (fields_.NumberOfKineticParameters == static_cast<int>(names_.size())) return true;
        std::string message;
        if (fields_.Library == EquationKind::Event)
            message = "\r\nTrigger Equation and Mathematical Equation parse error.\t\r\nPlease "
                      "check Trigger Equation, Mathematical Equation and Number of Kinetic "
                      "Parameters.\t";
        else
            message = "\r\nMathematical Equation parse error.\t\r\n" + SlotTexts(fields_).Check +
                      " and Number of Kinetic Parameters.\t";
        return Refuse(message, Field::NumberOfKineticParameters);
    }

    const TDefinitionFields& fields_;
    const TLibraryDefinitions& libraries_;
    // One context shared by every Parse call of a run.
    TEvaluationContext context_;
    TDefinitionCheck check_;
    std::vector<std::string> names_;
    // Letter flags, index 0 for A through 25 for Z, set by Parse.
    std::array<bool, 26> substrates_{};
    std::array<bool, 26> modifiers_{};
};

// Accepts ASCII letters and digits, space, backspace, the listed punctuation and three further
// control codes; the c < 128 test keeps letters from outside ASCII out whatever the locale.
bool IsPlainNameKey(char key) {
    const unsigned char c = static_cast<unsigned char>(key);
    return key == 3 || key == 22 || key == 24 || key == '\b' || key == ' ' || key == '(' ||
           key == ')' || key == '+' || key == '-' || key == '.' || key == '_' || std::isdigit(c) ||
           (c < 128 && std::isalpha(c));
}

} // namespace

// Every kind other than the first two, ReactionStep included, gets the reaction step label.
const char* NameLabel(EquationKind library) {
    switch (library) {
    case EquationKind::AlgebraicEquation:
        return "Algebraic Equation Name";
    case EquationKind::Event:
        return "Event Name";
    default:
        return "Reaction Step Name";
    }
}

TDefinitionFields NewDefinitionFields(EquationKind library) {
    TDefinitionFields fields;
    fields.Library = library;
    return fields;
}

// Takes a copy and returns it cleaned. Control characters are removed from the two name fields
// only. Execute is reduced to "Always" or "State Transition". Counts and priority are clamped to
// their ranges, so a priority of -5 becomes 0. The default symbol name is cut to its maximum
// length, and non-reaction kinds lose their substrates.
TDefinitionFields LimitedFields(TDefinitionFields fields) {
    // A single-line field holds no control characters; pasted ones would also make the
    // library file unreadable.
    auto dropControls = [](std::string& text) {
        std::erase_if(text,
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    };
    dropControls(fields.Name);
    dropControls(fields.DefaultSymbolName);
    if (fields.Execute != "Always") fields.Execute = "State Transition";
    fields.NumberOfSubstrates = std::clamp(fields.NumberOfSubstrates, 0, MaxSlotCount);
    fields.NumberOfModifiers = std::clamp(fields.NumberOfModifiers, 0, MaxSlotCount);
    fields.NumberOfKineticParameters =
        std::clamp(fields.NumberOfKineticParameters, 0, MaxKineticParameterCount);
    fields.Priority = std::clamp(fields.Priority, 0, MaxAlgebraicPriority);
    if (fields.DefaultSymbolName.size() > static_cast<size_t>(MaxDefaultSymbolNameLength))
        fields.DefaultSymbolName.resize(MaxDefaultSymbolNameLength);
    if (fields.Library != EquationKind::ReactionStep) fields.NumberOfSubstrates = 0;
    return fields;
}

// Builds a fresh checker per call, so no state carries over between checks.
TDefinitionCheck CheckDefinition(const TDefinitionFields& fields,
                                 const TLibraryDefinitions& libraries) {
    return TDefinitionChecker(fields, libraries).Run();
}

bool IsDefinitionNameKey(char key) {
    return IsPlainNameKey(key);
}

// Equation fields also accept *, / and ^; trigger fields add <, = and > to these.
bool IsDefinitionEquationKey(char key) {
    return IsPlainNameKey(key) || key == '*' || key == '/' || key == '^';
}

bool IsDefinitionTriggerKey(char key) {
    return IsDefinitionEquationKey(key) || key == '<' || key == '=' || key == '>';
}

} // namespace kr
