#pragma once

// Internal to the MathML import: the walk behind TSBMLMathBase::InfixFromMathML.

#include "exchange/MathML.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Element name without a namespace prefix ("mml:apply" -> "apply").
std::string_view MathMLLocalName(pugi::xml_node node);

// Reports the line to the environment (when there is one) and raises.
[[noreturn]] void RaiseMathMLRefusal(TMathMLEnvironment* environment,
                                     const std::string& shortMessage, const std::string& line);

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
