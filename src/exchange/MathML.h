#pragma once

// Translation between the kinetic expression language and the MathML 2.0
// content markup of SBML documents, and numeric evaluation of imported formulas.

#include "platform/Errors.h"

#include <pugixml.hpp>

#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kr {

class TRandomGenerator;

inline constexpr const char* MathMLNamespaceURI = "http://www.w3.org/1998/Math/MathML";
inline constexpr const char* SBMLTimeSymbolURI = "http://www.sbml.org/sbml/symbols/time";
inline constexpr const char* SBMLDelaySymbolURI = "http://www.sbml.org/sbml/symbols/delay";
inline constexpr const char* SBMLAvogadroSymbolURI = "http://www.sbml.org/sbml/symbols/avogadro";

// Short errors raised by refusals of the import; users know these spellings.
inline constexpr const char* UnsupportedFunctionError = "Unsupported function.";
inline constexpr const char* UnsupportedFunctionsError = "Unspported functions.";

// ---------------------------------------------------------------------------
// Kinetic expression -> MathML

// The MathML content elements of one kinetic expression, without the
// enclosing "math" element, as one line of text without blanks between
// elements. Raises Error("syntax error") when the text is not an expression.
std::string MathMLFromInfix(std::string_view expression);

// Appends a "math" element (xmlns = MathMLNamespaceURI) to `parent` holding
// the given MathML content text (for example a result of MathMLFromInfix, or
// several of them wrapped in "piecewise"); returns the new element. Raises
// Error when the content is not well-formed XML.
pugi::xml_node AppendMathElement(pugi::xml_node parent, std::string_view mathmlContent);

// ---------------------------------------------------------------------------
// Numeric evaluation

// Value of a formula that could not be evaluated, and its text "-1.7E308".
// Also marks an SBML value that is not given.
inline constexpr double FormulaFailureValue = -1.7E308;
const std::string& FormulaFailureMarker();

// Value of an infix formula as text with up to 15 significant digits ("INF",
// "-INF", "NAN" for non-finite values). "pi" is pi, "time" is 1, "randg" a
// standard normal and "random" a uniform value drawn from `random`; any other
// identifier, a syntax error or an arithmetic fault gives the failure marker.
// Never raises.
std::string EvaluateFormula(std::string_view formula, TRandomGenerator& random);
// As above with a generator seeded from the clock.
std::string EvaluateFormula(std::string_view formula);

// EvaluateFormula for formulas converted from an SBML document: a formula
// that is plus or minus infinity or not-a-number gives "INF", "-INF" or
// "NAN"; one that mentions time gives the failure marker.
std::string EvaluateImportedFormula(std::string_view formula);

// Converted formulas carry one-character operators "%", "&", "|", "!", "?";
// this gives the stored form with " mod ", " and ", " or ", " not ", " xor ".
std::string ReplaceInternalOperators(std::string_view formula);

// ---------------------------------------------------------------------------
// MathML -> kinetic expression

// A refusal of the import. what() is the short error (UnsupportedFunctionError
// or UnsupportedFunctionsError); Detail() the line written to the SBML
// information window, "Error: ...".
class TMathMLError : public Error {
public:
    TMathMLError(const std::string& shortMessage, std::string detail)
        : Error(shortMessage), detail_(std::move(detail)) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

// What a conversion needs from the SBML document it belongs to.
class TMathMLEnvironment {
public:
    virtual ~TMathMLEnvironment() = default;
    // The "math" element (holding a "lambda") of the function definition with
    // this id, or a null node when there is none.
    virtual pugi::xml_node FunctionDefinitionMath(std::string_view id) const = 0;
    // Writes an error line (red) to the SBML information window; called once
    // before every refusal is raised.
    virtual void ReportError(const std::string& line) = 0;
};

// An SBML element: its "id" and "name" ("name" falls back to "id").
class TSBMLBase {
public:
    virtual ~TSBMLBase() = default;

    // Reads "id" and "name".
    virtual void ReadFromXml(pugi::xml_node element);

    std::string Id;
    std::string Name;
};

// An SBML element that carries a "math" child. Derived element kinds
// override the Map and Note hooks to classify and replace the identifiers of
// their formulas.
class TSBMLMathBase : public TSBMLBase {
public:
    explicit TSBMLMathBase(TMathMLEnvironment* environment = nullptr) : environment_(environment) {}

    void SetEnvironment(TMathMLEnvironment* environment) { environment_ = environment; }
    TMathMLEnvironment* Environment() const { return environment_; }

    // Reads "id" and "name" and remembers the "math" child.
    void ReadFromXml(pugi::xml_node element) override;

    // Text written for a "csymbol" (time, avogadro; delay and anything else
    // are refused). `element` is the csymbol itself.
    virtual std::string MapSymbol(const std::string& text, pugi::xml_node element);
    // Text written for a "ci"; the identifier unchanged here. An empty result
    // writes an operand that makes any evaluation of the formula fail.
    virtual std::string MapIdentifier(const std::string& text);
    // Called with the text of every operand written (numbers, constants,
    // mapped identifiers and symbols); nothing here.
    virtual void NoteOperand(const std::string& text);

    // Infix text of the content of `element` (pass the "math" element) in the
    // kinetic expression syntax with the internal operators (see
    // ReplaceInternalOperators). A top-level piecewise with one piece gives
    // "(value):(condition)" and with an otherwise ":otherwise" appended.
    // Refusals are reported to the environment and raised as TMathMLError.
    std::string InfixFromMathML(pugi::xml_node element);

    // Numeric value of the element's math as text: the piecewise selection,
    // then EvaluateImportedFormula. The failure marker when there is no math
    // or it cannot be evaluated; conversion refusals raise as above.
    std::string EvaluateMath();

    pugi::xml_node Math() const { return math_; }
    void SetMath(pugi::xml_node math) { math_ = math; }

    // Identifiers met in formulas, kept by derived kinds (sorted, case-sensitive).
    std::set<std::string> ReferencedIdentifiers;

protected:
    // Reports `line` to the environment and raises TMathMLError(shortMessage).
    [[noreturn]] void Refuse(const std::string& shortMessage, const std::string& line) const;
    // "[" + Name + "]", or `unnamed` for elements without a name.
    std::string OwnerText(std::string_view unnamed) const;

private:
    TMathMLEnvironment* environment_;
    pugi::xml_node math_;
};

} // namespace kr
