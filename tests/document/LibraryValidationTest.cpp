// The checks of "Ok" in the three definition dialogs: field sets and their first refusal.
#include "DocumentTestSupport.h"

#include "document/Libraries.h"
#include "document/LibraryValidation.h"

#include <gtest/gtest.h>

#include <cctype>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Libraries with the standard symbols and one definition in each library.
class Libraries {
public:
    // Loads the committed standard symbols and three fresh libraries in a temporary folder, then
    // stores one definition in each library so name clashes can be tested against every library.
    Libraries() {
        RecordingInteraction ui;
        libraries.LoadStandardSymbols(
            fs::path(KR_SOURCE_DIR) / "resources" / StandardSymbolsFileName, ui);
        // Same library order as elsewhere: reaction step, algebraic equation, event.
        libraries.LoadLibraries({folder / "rs.krm", folder / "ae.krm", folder / "ev.krm"}, {}, ui);
        Store(EquationKind::ReactionStep, "Existing Step");
        Store(EquationKind::AlgebraicEquation, "Existing Rule");
        Store(EquationKind::Event, "Existing Event");
    }

    // Built once on first use and shared by every test in the run; the temporary folder lives as
    // long as the static, so the library files stay in place until exit.
    static TLibraries& Get() {
        static Libraries instance;
        return instance.libraries;
    }

private:
    // Stores the library's default fields with only the name changed.
    void Store(EquationKind library, const char* name) {
        TDefinitionFields fields = NewDefinitionFields(library);
        fields.Name = name;
        libraries.StoreDefinition(fields, {});
    }

    test::TTempFolder folder;
    TLibraries libraries;
};

// Reaction step fields named New Step with default name NS; the three counts stand for the
// dialog's Number of Substrates, Modifiers and Kinetic Parameters fields.
TDefinitionFields Step(std::string equation, int substrates, int modifiers, int parameters) {
    TDefinitionFields fields = NewDefinitionFields(EquationKind::ReactionStep);
    fields.Name = "New Step";
    fields.DefaultSymbolName = "NS";
    fields.MathematicalEquation = std::move(equation);
    fields.NumberOfSubstrates = substrates;
    fields.NumberOfModifiers = modifiers;
    fields.NumberOfKineticParameters = parameters;
    return fields;
}

// Turns the biochemical switch on; names used in the trigger and else then count as kinetic
// parameters, so the accepted case Vm, Kt and Ke needs a count of 3.
TDefinitionFields Switched(std::string equation, std::string trigger, std::string otherwise,
                           int substrates, int modifiers, int parameters) {
    TDefinitionFields fields = Step(std::move(equation), substrates, modifiers, parameters);
    fields.BiochemicalSwitch = true;
    fields.TriggerEquation = std::move(trigger);
    fields.ElseEquation = std::move(otherwise);
    return fields;
}

// Algebraic rule fields; no substrate count is set, since rules take none.
TDefinitionFields Rule(std::string equation, int modifiers, int parameters) {
    TDefinitionFields fields = NewDefinitionFields(EquationKind::AlgebraicEquation);
    fields.Name = "New Rule";
    fields.DefaultSymbolName = "NR";
    fields.MathematicalEquation = std::move(equation);
    fields.NumberOfModifiers = modifiers;
    fields.NumberOfKineticParameters = parameters;
    return fields;
}

// Event fields; delay and priority default to "0", which passes both checks.
TDefinitionFields Event(std::string trigger, std::string equation, int modifiers, int parameters,
                        std::string delay = "0", std::string priority = "0") {
    TDefinitionFields fields = NewDefinitionFields(EquationKind::Event);
    fields.Name = "New Event";
    fields.DefaultSymbolName = "NE";
    fields.TriggerEquation = std::move(trigger);
    fields.MathematicalEquation = std::move(equation);
    fields.NumberOfModifiers = modifiers;
    fields.NumberOfKineticParameters = parameters;
    fields.Delay = std::move(delay);
    fields.PriorityEquation = std::move(priority);
    return fields;
}

// Applies one change to a copy of the fields so a case can adjust a single field inline.
template <class Change> TDefinitionFields With(TDefinitionFields fields, Change change) {
    change(fields);
    return fields;
}

TDefinitionFields Named(TDefinitionFields fields, std::string name) {
    fields.Name = std::move(name);
    return fields;
}

// Under Always the else equation is checked; under the default setting it is ignored, so the "@#"
// else below is accepted.
TDefinitionFields Always(TDefinitionFields fields, std::string otherwise) {
    fields.Execute = "Always";
    fields.ElseEquation = std::move(otherwise);
    return fields;
}

// One row: the fields, the exact first refusal message (empty when accepted) and the field the
// dialog should focus, which defaults to the mathematical equation named by most refusals.
struct TCase {
    const char* Label;
    TDefinitionFields Fields;
    std::string Message;
    TDefinitionField Focus = TDefinitionField::MathematicalEquation;
};

// Prints only the label, so a failing case is named without dumping its fields.
std::ostream& operator<<(std::ostream& out, const TCase& c) {
    return out << c.Label;
}

// Messages shared by several cases; each line begins with CRLF and ends with a tab, exactly as the
// checks return them.
const std::string MathParse =
    "\r\nMathematical Equation parse error.\t\r\nPlease check Mathematical Equation.\t";
const std::string TriggerParse =
    "\r\nTrigger Equation parse error.\t\r\nPlease check Trigger Equation.\t";
const std::string Delay =
    "\r\nDelay must be greater than equal 0, or equation.\t\r\nPlease check Delay.\t";
const std::string Priority = "\r\nPriority must be less than equal 1000 and greater than equal "
                             "-1000, or equation.\t\r\nPlease check Priority.\t";
// 257 characters, one more than the 256 allowed by the length checks.
const std::string Long(257, 'k');
using F = TDefinitionField;

// Only the first refusal is reported, so each failing row breaks one rule and keeps the others
// valid; the accepted row uses Vm and Km, giving a parameter count of 2.
const TCase ReactionStepCases[] = {
    {"accepted", Step("Vm * SA / (Km + SA)", 1, 0, 2), ""},
    {"empty name", Named(Step("SA", 1, 0, 0), ""),
     "\r\nReaction Step Name does not input.\t\r\nPlease input the Reaction Step Name.\t", F::Name},
    {"standard step", Named(Step("SA", 1, 0, 0), "Michaelis-Menten"),
     "\r\nReaction Step Name [Michaelis-Menten] exists in the Standard Symbols.\t\r\nPlease "
     "input other Reaction Step Name.\t",
     F::Name},
    {"standard shortcut", Named(Step("SA", 1, 0, 0), "Shortcut"),
     "\r\nReaction Step Name [Shortcut] exists in the Standard Symbols.\t\r\nPlease input other "
     "Reaction Step Name.\t",
     F::Name},
    {"own library", Named(Step("SA", 1, 0, 0), "Existing Step"),
     "\r\nReaction Step Name [Existing Step] has already defined in the Reaction Step "
     "Library.\t\r\nPlease input other Reaction Step Name.\t",
     F::Name},
    {"event library", Named(Step("SA", 1, 0, 0), "Existing Event"),
     "\r\nReaction Step Name [Existing Event] has already defined in the Event Library.\t\r\n"
     "Please input other Reaction Step Name.\t",
     F::Name},
    {"modified keeps its name",
     With(Named(Step("SA", 1, 0, 0), "Existing Step"), [](auto& f) { f.IsNew = false; }), ""},
    {"no default name", With(Step("SA", 1, 0, 0), [](auto& f) { f.DefaultSymbolName = ""; }),
     "\r\nDefault Symbol Name has not been input.\t\r\nPlease input Default Symbol Name.\t",
     F::DefaultSymbolName},
    {"empty equation", Step("", 0, 0, 0), MathParse},
    {"unbalanced", Step("(Vm * SA", 1, 0, 1), MathParse},
    {"division by zero", Step("SA / 0", 1, 0, 0), MathParse},
    {"chained relation", Step("SA < 1 < 2", 1, 0, 0), MathParse},
    {"tab between words", Step("Vm *\tSA", 1, 0, 1), MathParse},
    {"logical inside FLOOR", Step("FLOOR(SA)", 1, 0, 0),
     "\r\nThe logical operator cannot be used in the Mathematical Equation.\t\r\nPlease check "
     "Mathematical Equation.\t"},
    {"reserved on", Step("on * SA", 1, 0, 1),
     "\r\nThe kinetic parameter named On is a reserved word.\t\r\nPlease check Mathematical "
     "Equation.\t"},
    {"reserved high", Step("HIGH * SA", 1, 0, 1),
     "\r\nThe kinetic parameter named High is a reserved word.\t\r\nPlease check Mathematical "
     "Equation.\t"},
    {"missing substrate", Step("Vm * SA", 2, 0, 1),
     "\r\nMathematical Equation parse error !\t\r\nSubstrate 'SB' does not exist in "
     "Mathematical Equation.\t\r\nPlease check Mathematical Equation and Number of "
     "Substrates.\t"},
    {"substrate beyond the count", Step("Vm * SA * SB", 1, 0, 1),
     "\r\nMathematical Equation parse error !\t\r\nSubstrate name 'SB' cannot be used.\t\r\n"
     "Please check Mathematical Equation and Number of Substrates.\t"},
    {"missing modifier", Step("SA * MB", 1, 2, 0),
     "\r\nMathematical Equation parse error.\t\r\nModifier MA does not exist in Mathematical "
     "Equation.\t\r\nPlease check Mathematical Equation and Number of Modifiers.\t"},
    {"modifier beyond the count", Step("SA * mc", 1, 0, 0),
     "\r\nMathematical Equation parse error.\t\r\nModifier name MC cannot be used.\t\r\nPlease "
     "check Mathematical Equation and Number of Modifiers.\t"},
    {"parameter count", Step("Vm * SA / (Km + SA)", 1, 0, 1),
     "\r\nMathematical Equation parse error.\t\r\nPlease check Mathematical Equation and Number "
     "of Kinetic Parameters.\t",
     F::NumberOfKineticParameters},
};

// With the switch on, the trigger must parse and be at most 256 characters, and the else must be
// non-empty, at most 256 characters and free of logical operators; substrates and parameters are
// gathered from all three equations.
const TCase SwitchCases[] = {
    {"accepted", Switched("Vm * SA", "SA > Kt", "Ke * SA", 1, 0, 3), ""},
    {"no trigger", Switched("Vm * SA", "", "SA", 1, 0, 1), TriggerParse, F::TriggerEquation},
    {"long trigger", Switched("Vm * SA", Long, "SA", 1, 0, 2),
     "\r\nThe length of Trigger Equation must be less than equal 256.\t\r\nPlease check Trigger "
     "Equation.\t",
     F::TriggerEquation},
    {"no else", Switched("Vm * SA", "SA > 1", "", 1, 0, 1),
     "\r\nElse parse error.\t\r\nPlease check Else.\t", F::ElseEquation},
    {"long else", Switched("Vm * SA", "SA > 1", Long, 1, 0, 2),
     "\r\nThe length of Else Equation must be less than equal 256.\t\r\nPlease check Else "
     "Equation.\t",
     F::ElseEquation},
    {"logical else", Switched("Vm * SA", "SA > 1", "SA AND 1", 1, 0, 1),
     "\r\nThe logical operator cannot be used in the Else.\t\r\nPlease check Else.\t",
     F::ElseEquation},
    {"bad trigger", Switched("Vm * SA", "SA >", "SA", 1, 0, 1), TriggerParse, F::TriggerEquation},
    {"bad else", Switched("Vm * SA", "SA > 1", "SA +", 1, 0, 1),
     "\r\nElse Equation parse error.\t\r\nPlease check Else Equation.\t", F::ElseEquation},
    {"reserved in trigger", Switched("Vm * SA", "SA > Off", "SA", 1, 0, 2),
     "\r\nThe kinetic parameter named Off is a reserved word.\t\r\nPlease check Mathematical "
     "Equation.\t"},
    {"substrate only in the else", Switched("Vm * SA", "SA > 1", "SB", 1, 0, 1),
     "\r\nMathematical Equation parse error !\t\r\nSubstrate name 'SB' cannot be used.\t\r\n"
     "Please check Mathematical Equation, Trigger Equation, Else and Number of Substrates.\t"},
    {"parameter count", Switched("Vm * SA", "SA > Kt", "SA", 1, 0, 1),
     "\r\nMathematical Equation parse error.\t\r\nPlease check Mathematical Equation, Trigger "
     "Equation, Else and Number of Kinetic Parameters.\t",
     F::NumberOfKineticParameters},
};

// In the accepted rule GA and TIME are not counted as kinetic parameters, so k is the only one;
// rules may use modifiers but a substrate is refused.
const TCase AlgebraicCases[] = {
    {"accepted", Rule("k * MA + GA * TIME", 1, 1), ""},
    {"empty name", Named(Rule("MA", 1, 0), ""),
     "\r\nAlgebraic Equation Name does not input.\t\r\nPlease input the Algebraic Equation "
     "Name.\t",
     F::Name},
    {"standard symbol", Named(Rule("MA", 1, 0), "Reactant"),
     "\r\nAlgebraic Equation Name [Reactant] has existed in the Standard Symbols.\t\r\nPlease "
     "input other Algebraic Equation Name.\t",
     F::Name},
    {"reaction step library", Named(Rule("MA", 1, 0), "Existing Step"),
     "\r\nAlgebraic Equation Name [Existing Step] has already defined in the Reaction Step "
     "Library.\t\r\nPlease input other Algebraic Equation Name.\t",
     F::Name},
    {"unparsable", Rule("MA *", 1, 0), MathParse},
    {"substrate", Rule("MA * SC", 1, 0),
     "\r\nMathematical Equation parse error.\t\r\nSubstrate SC cannot use in Mathematical "
     "Equation.\t\r\nPlease check Mathematical Equation.\t"},
    {"missing modifier", Rule("MB", 2, 0),
     "\r\nMathematical Equation parse error.\t\r\nModifier MA does not exist in Mathematical "
     "Equation.\t\r\nPlease check Mathematical Equation and Number of Modifiers.\t"},
    {"parameter count", Rule("k * MA", 1, 0),
     "\r\nMathematical Equation parse error.\t\r\nPlease check Mathematical Equation and Number "
     "of Kinetic Parameters.\t",
     F::NumberOfKineticParameters},
};

// Events take modifiers only; the trigger may use logical operators, while the equation, else,
// delay and priority may not.
const TCase EventCases[] = {
    {"accepted", Event("TIME > 10", "MA * 2", 1, 0), ""},
    {"else disabled for state transitions",
     With(Event("MA > 1", "1", 1, 0), [](auto& f) { f.ElseEquation = "@#"; }), ""},
    {"empty name", Named(Event("MA > 1", "1", 1, 0), ""),
     "\r\nEvent Name does not input.\t\r\nPlease input the Event Name.\t", F::Name},
    {"standard step", Named(Event("MA > 1", "1", 1, 0), "Signal Connector"),
     "\r\nEvent Name [Signal Connector] exists in the Standard Symbols.\t\r\nPlease input "
     "other Event Name.\t",
     F::Name},
    {"algebraic library", Named(Event("MA > 1", "1", 1, 0), "Existing Rule"),
     "\r\nEvent Name [Existing Rule] has already defined in the Algebraic Equation Library.\t"
     "\r\nPlease input other Event Name.\t",
     F::Name},
    {"no trigger", Event("", "1", 0, 0), TriggerParse, F::TriggerEquation},
    {"bad equation", Event("TIME > 1", "1 +", 0, 0), MathParse},
    {"always without else", Always(Event("MA > 1", "1", 1, 0), ""),
     "\r\nMathematical Equation parse error.\t\r\nPlease check Else.\t", F::ElseEquation},
    {"negative delay", Event("MA > 1", "1", 1, 0, "-1"), Delay, F::Delay},
    {"unparsable delay", Event("MA > 1", "1", 1, 0, "2 *"), Delay, F::Delay},
    {"delay equation", Event("MA > 1", "1", 1, 1, "Kd * 2"), ""},
    {"priority above 1000", Event("MA > 1", "1", 1, 0, "0", "1000.5"), Priority, F::Priority},
    {"priority -1000", Event("MA > 1", "1", 1, 0, "0", "-1000"), ""},
    {"logical equation", Event("MA > 1", "MA AND 1", 1, 0),
     "\r\nThe logical operator cannot be used in the Mathematical Equation.\t\r\nPlease check "
     "Mathematical Equation.\t"},
    {"logical else", Always(Event("MA > 1", "1", 1, 0), "1 OR MA"),
     "\r\nThe logical operator cannot be used in the Else.\t\r\nPlease check Else.\t",
     F::ElseEquation},
    {"logical delay", Event("MA > 1", "1", 1, 0, "1 XOR MA"),
     "\r\nThe logical operator cannot be used in the Delay.\t\r\nPlease check Delay.\t", F::Delay},
    {"logical priority", Event("MA > 1", "1", 1, 0, "0", "NOT MA AND 1"),
     "\r\nThe logical operator cannot be used in the Priority.\t\r\nPlease check Priority.\t",
     F::Priority},
    {"logical trigger", Event("MA > 1 AND TIME < 5", "1", 1, 0), ""},
    {"substrate", Event("SA > 1", "1", 0, 0),
     "\r\nTrigger Equation and Mathematical Equation parse error.\t\r\nSubstrate SA cannot use "
     "in Event.\t\r\nPlease check Trigger Equation and Mathematical Equation.\t"},
    {"missing modifier", Event("MB > 1", "1", 2, 0),
     "\r\nTrigger Equation and Mathematical Equation parse error.\t\r\nModifier MA does not "
     "exist in Event.\t\r\nPlease check Trigger Equation, Mathematical Equation and Number of "
     "Modifiers.\t"},
    {"modifier beyond the count", Event("MA > 1", "MB", 1, 0),
     "\r\nTrigger Equation and Mathematical Equation parse error.\t\r\nModifier name MB cannot "
     "be used.\t\r\nPlease check Trigger Equation, Mathematical Equation and Number of "
     "Modifiers.\t"},
    {"parameter count", Event("MA > Kt", "1", 1, 0),
     "\r\nTrigger Equation and Mathematical Equation parse error.\t\r\nPlease check Trigger "
     "Equation, Mathematical Equation and Number of Kinetic Parameters.\t",
     F::NumberOfKineticParameters},
};

// Each case checks the message, the focus (None when accepted) and that names come back only for
// an accepted definition with a nonzero parameter count.
class DefinitionChecks : public ::testing::TestWithParam<TCase> {};

TEST_P(DefinitionChecks, FirstRefusal) {
    const TCase& c = GetParam();
    TDefinitionCheck check = CheckDefinition(c.Fields, Libraries::Get());
    EXPECT_EQ(check.Message, c.Message);
    EXPECT_EQ(check.Field, c.Message.empty() ? F::None : c.Focus);
    // A refused case must return no names; an accepted one returns them unless its count is 0, as
    // in the "priority -1000" row.
    EXPECT_EQ(check.LocalParameters.empty(),
              !c.Message.empty() || c.Fields.NumberOfKineticParameters == 0);
}

// Test names may only hold letters, digits and underscores, so every other character becomes an
// underscore; "own library" becomes own_library.
std::string CaseName(const ::testing::TestParamInfo<TCase>& info) {
    std::string name;
    for (const char* c = info.param.Label; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(ReactionStep, DefinitionChecks, ::testing::ValuesIn(ReactionStepCases),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Switch, DefinitionChecks, ::testing::ValuesIn(SwitchCases), CaseName);
INSTANTIATE_TEST_SUITE_P(AlgebraicEquation, DefinitionChecks, ::testing::ValuesIn(AlgebraicCases),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Event, DefinitionChecks, ::testing::ValuesIn(EventCases), CaseName);

TEST(DefinitionCheckNames, CollectedOnceInOrderAcrossAllFields) {
    // Vm appears twice but is listed once, and the trigger's Kt and the else's Ke follow the
    // equation's names, giving four names to match the count of 4.
    TDefinitionFields fields = Switched("Vm * SA / (Km + SA) + Vm", "SA > Kt", "Km * Ke", 1, 0, 4);
    EXPECT_EQ(CheckDefinition(fields, Libraries::Get()).LocalParameters,
              (std::vector<std::string>{"Vm", "Km", "Kt", "Ke"}));

    // For an event the order is trigger, equation, else, then delay: Kt, Ka, Ke, Kd.
    TDefinitionFields event = Always(Event("MA > Kt", "Ka", 1, 4, "Kd"), "Ke");
    EXPECT_EQ(CheckDefinition(event, Libraries::Get()).LocalParameters,
              (std::vector<std::string>{"Kt", "Ka", "Ke", "Kd"}));
}

TEST(DefinitionCheckNames, BuiltInTypesAreRefusedWithoutTheStandardDocument) {
    TLibraries empty;
    // Built-in names are refused even with no standard document loaded; the list covers a
    // reactant, a signal, Mass Action, Shortcut and a standard rate law.
    for (const char* name :
         {"Reactant", "Gaussian Noise", "Mass Action", "Shortcut", "Hill Cooperative"})
        EXPECT_EQ(CheckDefinition(Named(Rule("MA", 1, 0), name), empty).Field, F::Name) << name;
}

TEST(DefinitionCheckNames, DialogLimitsApply) {
    // LimitedFields clamps to the dialog bounds: 40 substrates become 26, -3 modifiers become 0,
    // 900 parameters become 255, the default name is cut to five characters and priority 5000
    // becomes 1000.
    TDefinitionFields fields = Step("SA", 40, -3, 900);
    fields.DefaultSymbolName = "LongName";
    fields.Priority = 5000;
    TDefinitionFields limited = LimitedFields(fields);
    EXPECT_EQ(limited.NumberOfSubstrates, 26);
    EXPECT_EQ(limited.NumberOfModifiers, 0);
    EXPECT_EQ(limited.NumberOfKineticParameters, 255);
    EXPECT_EQ(limited.DefaultSymbolName, "LongN");
    EXPECT_EQ(limited.Priority, 1000);
    // A rule always gets zero substrates, whatever its fields held.
    EXPECT_EQ(LimitedFields(Rule("MA", 1, 0)).NumberOfSubstrates, 0);

    // Line breaks and tabs are dropped from the name, and an Execute value that is not recognised
    // becomes State Transition.
    fields.Name = "Two\r\nLines\t";
    fields.Execute = "Sometimes";
    EXPECT_EQ(LimitedFields(fields).Name, "TwoLines");
    EXPECT_EQ(LimitedFields(fields).Execute, "State Transition");
}

TEST(DefinitionCheckNames, KeyFilters) {
    // Name keys allow letters, digits, space, parentheses, plus, minus, dot, underscore and the
    // four listed control characters.
    for (char key : std::string("aZ09 ()+-._\b\x03\x16\x18"))
        EXPECT_TRUE(IsDefinitionNameKey(key)) << int(key);
    // Operators, comparisons, separators and quotes are refused in names.
    for (char key : std::string("*/^<=>,;\"'"))
        EXPECT_FALSE(IsDefinitionNameKey(key)) << key;
    // Equation keys allow ^ but not the comparison <; trigger keys allow < but not a comma.
    EXPECT_TRUE(IsDefinitionEquationKey('^'));
    EXPECT_FALSE(IsDefinitionEquationKey('<'));
    EXPECT_TRUE(IsDefinitionTriggerKey('<'));
    EXPECT_FALSE(IsDefinitionTriggerKey(','));
}

} // namespace
} // namespace kr
