#pragma once

// Internal to the MathML import: the walk behind TSBMLMathBase::InfixFromMathML.

#include "exchange/MathML.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

namespace mathml_detail {

// Element name without a namespace prefix ("mml:apply" -> "apply").
std::string_view LocalName(pugi::xml_node node);

// The child elements, in order.
std::vector<pugi::xml_node> Elements(pugi::xml_node node);

// Trimmed character data of an element; with `afterSep` the parts before and
// after the first "sep" child.
std::string TextContent(pugi::xml_node node, std::string* afterSep = nullptr);
bool HasSep(pugi::xml_node node);
std::string Trimmed(std::string_view text);

// SBML identifiers: a letter or "_", then letters, digits and "_".
bool IsIdentifier(std::string_view text);

// Numbers below zero and constants written as names go in parentheses.
std::string Enclosed(std::string value);

// Bound variables of a function body are written as placeholders that no
// identifier can equal, so that the arguments replace exactly them.
inline constexpr char PlaceholderBegin = '\x01';
inline constexpr char PlaceholderEnd = '\x02';
inline std::string BoundPlaceholder(size_t index) {
    return PlaceholderBegin + std::to_string(index) + PlaceholderEnd;
}

// Reports the line to the environment (when there is one) and raises.
[[noreturn]] void RaiseRefusal(TMathMLEnvironment* environment, const std::string& shortMessage,
                               const std::string& line);

} // namespace mathml_detail

// Limits that keep hostile documents from exhausting the stack, memory or time.
inline constexpr int MaxMathMLDepth = 1000;             // nested elements
inline constexpr std::size_t MaxMathMLVisits = 1000000; // elements converted, expansions included
inline constexpr std::size_t MaxInfixLength = 16 * 1024 * 1024; // characters of one result

class TMathMLConverter {
public:
    explicit TMathMLConverter(TSBMLMathBase& owner) : owner_(owner) {}

    // Converts the content of a container element ("math", "lambda") or of an "apply".
    std::string Convert(pugi::xml_node element);

private:
    std::string Container(pugi::xml_node node, bool topLevel, int depth);
    std::string Apply(pugi::xml_node apply, bool topLevel, int depth);
    // One operand standing alone: "(" + application + ")" or " " + value + " ".
    std::string Operand(pugi::xml_node node, int depth);
    // Value text of a number, constant, identifier or symbol; false for other elements.
    bool AtomValue(pugi::xml_node node, std::string& value);
    std::string NumberValue(pugi::xml_node cn);
    std::string Piecewise(pugi::xml_node piecewise, int depth);
    std::string FunctionCall(pugi::xml_node apply, pugi::xml_node definition, bool topLevel,
                             int depth);
    std::string FunctionText(std::string_view name, pugi::xml_node argument, int depth);
    std::string Qualified(std::string_view function, const std::vector<pugi::xml_node>& operands,
                          int depth);
    std::string Substitute(const std::string& body, const std::vector<std::string>& arguments);
    std::string QualifierText(pugi::xml_node qualifier, int depth);

    void Enter(int depth);
    const std::string& Checked(const std::string& text);

    [[noreturn]] void Refuse(const std::string& shortMessage, const std::string& line) const;
    [[noreturn]] void RefuseElement(pugi::xml_node node) const;
    [[noreturn]] void RefuseMalformed(const std::string& what) const;
    [[noreturn]] void RefusePiecewise() const;
    std::string Owner() const;

    TSBMLMathBase& owner_;
    std::size_t visits_ = 0;
    int quiet_ = 0; // inside a degree or logbase: operands are not noted
    // Bound variables of the function body being converted.
    const std::vector<std::string>* boundVariables_ = nullptr;
};

} // namespace kr
