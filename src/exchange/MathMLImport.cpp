#include "exchange/MathMLConverter.h"

#include "expression/RandomGenerator.h"
#include "platform/NumberFormat.h"

#include <climits>
#include <cmath>
#include <optional>

namespace kr {

namespace {

struct TOperatorInfo {
    std::string_view Element;
    std::string_view Text; // internal operator written between operands
    int MinOperands;
    int MaxOperands;
    std::string_view Empty; // value of an application without operands
};

constexpr TOperatorInfo Operators[] = {
    {"plus", "+", 0, INT_MAX, "0"}, {"minus", "-", 1, 2, ""},     {"times", "*", 0, INT_MAX, "1"},
    {"divide", "/", 2, 2, ""},      {"power", "^", 2, 2, ""},     {"rem", "%", 2, 2, ""},
    {"eq", "=", 2, 2, ""},          {"neq", "<>", 2, 2, ""},      {"lt", "<", 2, 2, ""},
    {"gt", ">", 2, 2, ""},          {"leq", "<=", 2, 2, ""},      {"geq", ">=", 2, 2, ""},
    {"and", "&", 0, INT_MAX, "1"},  {"or", "|", 0, INT_MAX, "0"}, {"not", "!", 1, 1, ""},
    {"xor", "?", 0, INT_MAX, "0"},
};

struct TFunctionInfo {
    std::string_view Element;
    std::string_view Name;
};

constexpr TFunctionInfo Functions[] = {
    {"abs", "abs"},     {"root", "sqrt"},   {"factorial", "fact"}, {"exp", "exp"},
    {"ln", "log"},      {"log", "log10"},   {"ceiling", "ceil"},   {"floor", "floor"},
    {"round", "round"}, {"sin", "sin"},     {"cos", "cos"},        {"tan", "tan"},
    {"arcsin", "asin"}, {"arccos", "acos"}, {"arctan", "atan"},
};

const TOperatorInfo* FindOperator(std::string_view element) {
    for (const TOperatorInfo& info : Operators)
        if (info.Element == element) return &info;
    return nullptr;
}

const TFunctionInfo* FindFunction(std::string_view element) {
    for (const TFunctionInfo& info : Functions)
        if (info.Element == element) return &info;
    return nullptr;
}

std::vector<pugi::xml_node> Elements(pugi::xml_node node) {
    std::vector<pugi::xml_node> elements;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element) elements.push_back(child);
    return elements;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trimmed(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Trimmed character data of an element; with `sep` the parts before and
// after the first "sep" child.
std::string TextContent(pugi::xml_node node, std::string* afterSep = nullptr) {
    std::string before, after;
    bool separated = false;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            (separated ? after : before) += child.value();
        else if (child.type() == pugi::node_element && MathMLLocalName(child) == "sep")
            separated = true;
    }
    if (afterSep) *afterSep = separated ? Trimmed(after) : std::string();
    return Trimmed(before);
}

bool HasSep(pugi::xml_node node) {
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && MathMLLocalName(child) == "sep") return true;
    return false;
}

// SBML identifiers: a letter or "_", then letters, digits and "_".
bool IsIdentifier(std::string_view text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && (i == 0 || c < '0' || c > '9')) return false;
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number as the kinetic expression syntax writes it:
// (0|[1-9][0-9]*)(\.[0-9]+)?([Ee][+-]?[0-9]+)?
bool IsKineticNumber(std::string_view s) {
    size_t i = 0;
    if (i >= s.size() || !IsDigit(s[i])) return false;
    if (s[i++] != '0')
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    if (i < s.size() && s[i] == '.') {
        if (++i >= s.size() || !IsDigit(s[i])) return false;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    }
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        if (++i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i >= s.size() || !IsDigit(s[i])) return false;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
    }
    return i == s.size();
}

// The shortest general form that reads back as the same double.
std::string ExactText(double value) {
    for (int digits = 15; digits < 17; ++digits) {
        std::string text = FormatGeneral(value, digits);
        if (ParseNumber(text) == value) return text;
    }
    return FormatGeneral(value, 17);
}

// A number text the kinetic expression syntax reads: kept as written when it
// already is one, else written anew (".5", "1.", "007", "+2").
std::string KineticNumberText(std::string_view text, double value) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (IsKineticNumber(digits)) return (negative ? "-" : "") + std::string(digits);
    return ExactText(value);
}

// Numbers below zero and constants written as names go in parentheses.
std::string Enclosed(std::string value) {
    std::optional<double> number = ParseNumber(value);
    if (number && *number >= 0 && !value.empty() && value[0] != '-') return value;
    return "(" + value + ")";
}

constexpr char PlaceholderBegin = '\x01';
constexpr char PlaceholderEnd = '\x02';

} // namespace

std::string_view MathMLLocalName(pugi::xml_node node) {
    std::string_view name = node.name();
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void RaiseMathMLRefusal(TMathMLEnvironment* environment, const std::string& shortMessage,
                        const std::string& line) {
    if (environment) environment->ReportError(line);
    throw TMathMLError(shortMessage, line);
}

std::string TMathMLConverter::Convert(pugi::xml_node element) {
    if (!element) return std::string();
    if (MathMLLocalName(element) == "apply") return Apply(element, true, 0);
    return Container(element, true, 0);
}

std::string TMathMLConverter::Container(pugi::xml_node node, bool topLevel, int depth) {
    Enter(depth);
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child : Elements(node))
        if (MathMLLocalName(child) != "bvar") children.push_back(child);
    if (children.empty()) return std::string();
    if (children.size() > 1) {
        for (size_t i = 0; i + 1 < children.size(); ++i)
            if (MathMLLocalName(children[i]) == "piecewise" &&
                MathMLLocalName(children[i + 1]) == "piecewise")
                RefusePiecewise();
        RefuseMalformed("holds more than one expression in one " +
                        std::string(MathMLLocalName(node)));
    }
    pugi::xml_node child = children[0];
    std::string_view name = MathMLLocalName(child);
    if (name == "piecewise") {
        // Only a whole formula can be a piecewise: it becomes a switch with
        // value, condition and otherwise.
        if (!topLevel) RefusePiecewise();
        return Piecewise(child, depth + 1);
    }
    if (name == "lambda" || name == "math") return Container(child, topLevel, depth + 1);
    if (name == "apply" && topLevel) return Checked("(" + Apply(child, true, depth + 1) + ")");
    return Operand(child, depth + 1);
}

std::string TMathMLConverter::Apply(pugi::xml_node apply, bool topLevel, int depth) {
    Enter(depth);
    std::vector<pugi::xml_node> children = Elements(apply);
    if (children.empty()) RefuseMalformed("holds an empty application");
    pugi::xml_node head = children[0];
    std::string_view name = MathMLLocalName(head);
    std::vector<pugi::xml_node> operands(children.begin() + 1, children.end());
    const int count = static_cast<int>(operands.size());

    if (const TOperatorInfo* op = FindOperator(name)) {
        if (count == 0 && !op->Empty.empty()) return std::string(op->Empty);
        if (count < op->MinOperands || count > op->MaxOperands)
            RefuseMalformed("applies " + std::string(name) + " to " + std::to_string(count) +
                            " operand" + (count == 1 ? "" : "s"));
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += op->Text;
            text += Operand(operands[i], depth + 1);
            Checked(text);
        }
        if (op->Text == "-" && count == 1) return "(-" + text + ")";
        if (op->Text == "!") return "(!" + text + ")";
        return text;
    }
    if (const TFunctionInfo* function = FindFunction(name)) {
        if (name == "root" || name == "log") return Qualified(name, operands, depth + 1);
        if (count != 1)
            RefuseMalformed("applies " + std::string(name) + " to " + std::to_string(count) +
                            " operands");
        return FunctionText(function->Name, operands[0], depth + 1);
    }
    if (name == "ci") {
        TMathMLEnvironment* environment = owner_.Environment();
        std::string id = TextContent(head);
        pugi::xml_node definition = environment && IsIdentifier(id)
                                        ? environment->FunctionDefinitionMath(id)
                                        : pugi::xml_node();
        if (definition) return FunctionCall(apply, definition, topLevel, depth);
        if (count > 0) RefuseMalformed("calls the undefined function [" + id + "]");
    }
    // An application of a single operand is that operand.
    if (count == 0) return Operand(head, depth + 1);
    if (name == "csymbol") {
        std::string value;
        AtomValue(head, value); // refuses delay and unknown symbols
    }
    if (name == "apply" || name == "cn" || name == "csymbol" || name == "piecewise")
        RefuseMalformed("applies " + std::string(name) + " as a function");
    RefuseElement(head);
}

std::string TMathMLConverter::Operand(pugi::xml_node node, int depth) {
    std::string_view name = MathMLLocalName(node);
    if (name == "apply") return Checked("(" + Apply(node, false, depth) + ")");
    Enter(depth);
    if (name == "piecewise") RefusePiecewise();
    std::string value;
    if (!AtomValue(node, value)) RefuseElement(node);
    return " " + value + " ";
}

bool TMathMLConverter::AtomValue(pugi::xml_node node, std::string& value) {
    std::string_view name = MathMLLocalName(node);
    if (name == "cn") {
        value = Enclosed(NumberValue(node));
    } else if (name == "pi") {
        value = "(pi)";
    } else if (name == "exponentiale") {
        value = "2.718281828459046";
    } else if (name == "true") {
        value = "1";
    } else if (name == "false") {
        value = "0";
    } else if (name == "infinity") {
        value = "(INF)";
    } else if (name == "notanumber") {
        value = "(NAN)";
    } else if (name == "ci") {
        std::string text = TextContent(node);
        if (boundVariables_) {
            // Bound variables of a function body stay placeholders until the
            // arguments replace them all at once.
            for (size_t i = 0; i < boundVariables_->size(); ++i) {
                if ((*boundVariables_)[i] == text) {
                    value = PlaceholderBegin + std::to_string(i) + PlaceholderEnd;
                    return true;
                }
            }
        }
        if (!IsIdentifier(text))
            Refuse(UnsupportedFunctionsError, "Error: The identifier [" + text +
                                                  "] in the mathematical equation of " + Owner() +
                                                  " is not valid.");
        value = owner_.MapIdentifier(text);
        // An identifier without value must not vanish from the formula:
        // "a + + c" would still evaluate.
        if (value.empty()) value = "()";
    } else if (name == "csymbol") {
        value = owner_.MapSymbol(TextContent(node), node);
    } else {
        return false;
    }
    if (quiet_ == 0) owner_.NoteOperand(value);
    return true;
}

std::string TMathMLConverter::NumberValue(pugi::xml_node cn) {
    const std::string type = Trimmed(cn.attribute("type").value());
    const std::string base = Trimmed(cn.attribute("base").value());
    std::string second;
    const std::string first = TextContent(cn, &second);
    auto incorrect = [&](const std::string& text) {
        Refuse(UnsupportedFunctionsError, "Error: The number [" + text +
                                              "] in the mathematical equation of " + Owner() +
                                              " is an incorrect value.");
    };
    if (!base.empty() && base != "10")
        Refuse(UnsupportedFunctionsError, "Error: WinKINO-RAX does not support the number base " +
                                              base + " in the mathematical equation of " + Owner() +
                                              ".");
    if (type == "rational" || type == "e-notation") {
        if (!HasSep(cn)) incorrect(first);
        const std::string both = first + " " + second;
        std::optional<double> a = ParseNumber(first);
        if (type == "rational") {
            std::optional<double> b = ParseNumber(second);
            if (!a || !b || *b == 0 || !std::isfinite(*a / *b)) incorrect(both);
            return FormatGeneral(*a / *b);
        }
        std::optional<long long> exponent = ParseInteger(second);
        const std::string mantissa = first.empty() || first[0] != '+' ? first : first.substr(1);
        const std::string text = mantissa + "E" + second;
        std::optional<double> value = ParseNumber(text);
        if (!a || !exponent || mantissa.find_first_of("eE") != std::string::npos || !value)
            incorrect(both);
        return KineticNumberText(text, *value);
    }
    if (!type.empty() && type != "real" && type != "integer" && type != "double")
        Refuse(UnsupportedFunctionsError, "Error: WinKINO-RAX does not support the number type " +
                                              type + " in the mathematical equation of " + Owner() +
                                              ".");
    std::optional<double> value = HasSep(cn) ? std::nullopt : ParseNumber(first);
    if (!value) incorrect(first);
    return KineticNumberText(first, *value);
}

std::string TMathMLConverter::Piecewise(pugi::xml_node piecewise, int depth) {
    Enter(depth);
    pugi::xml_node piece, otherwise;
    for (pugi::xml_node child : Elements(piecewise)) {
        std::string_view name = MathMLLocalName(child);
        if (name == "piece") {
            if (piece) RefusePiecewise();
            if (otherwise) RefuseMalformed("holds a piece after the otherwise");
            piece = child;
        } else if (name == "otherwise") {
            if (otherwise) RefuseMalformed("holds two otherwise elements in one piecewise");
            otherwise = child;
        } else {
            RefuseElement(child);
        }
    }
    std::string other;
    if (otherwise) {
        std::vector<pugi::xml_node> value = Elements(otherwise);
        if (value.size() != 1) RefuseMalformed("holds an otherwise without one value");
        other = Operand(value[0], depth + 2);
    }
    if (!piece) {
        if (!otherwise) RefuseMalformed("holds an empty piecewise");
        return other;
    }
    std::vector<pugi::xml_node> parts = Elements(piece);
    if (parts.size() != 2) RefuseMalformed("holds a piece without value and condition");
    std::string text =
        "(" + Operand(parts[0], depth + 2) + "):(" + Operand(parts[1], depth + 2) + ")";
    if (otherwise) text += ":" + other;
    return Checked(text);
}

std::string TMathMLConverter::FunctionText(std::string_view name, pugi::xml_node argument,
                                           int depth) {
    // A nested application is not put in parentheses twice; a single operand
    // keeps its blanks so that it can be found as a word.
    std::string inner = MathMLLocalName(argument) == "apply" ? Apply(argument, false, depth)
                                                             : Operand(argument, depth);
    return Checked(std::string(name) + "(" + inner + ")");
}

std::string TMathMLConverter::QualifierText(pugi::xml_node qualifier, int depth) {
    // Bound variables have no value here; as plain names they make the
    // evaluation fail and the qualifier is refused by name.
    const std::vector<std::string>* bound = boundVariables_;
    boundVariables_ = nullptr;
    ++quiet_;
    std::string text = Trimmed(Container(qualifier, false, depth));
    --quiet_;
    boundVariables_ = bound;
    return text;
}

std::string TMathMLConverter::Qualified(std::string_view function,
                                        const std::vector<pugi::xml_node>& operands, int depth) {
    const bool root = function == "root";
    const std::string_view qualifierName = root ? "degree" : "logbase";
    if (operands.size() == 1 && MathMLLocalName(operands[0]) != qualifierName)
        return FunctionText(root ? "sqrt" : "log10", operands[0], depth);
    if (operands.size() != 2 || MathMLLocalName(operands[0]) != qualifierName)
        RefuseMalformed("applies " + std::string(function) + " to a wrong number of operands");

    const std::string qualifier = QualifierText(operands[0], depth);
    TRandomGenerator random;
    const std::string value = EvaluateFormula(ReplaceInternalOperators(qualifier), random);
    if (root) {
        if (value != "2")
            Refuse(UnsupportedFunctionsError,
                   "Error: WinKINO-RAX does not support the value " + qualifier + " of degree.");
        return FunctionText("sqrt", operands[1], depth);
    }
    std::optional<double> base = ParseNumber(value);
    // A base of 1 has no logarithm: 1/log10(1) would divide by zero at every step.
    if (value == FormulaFailureMarker() || !base || *base <= 0 || *base == 1)
        Refuse(UnsupportedFunctionsError,
               "Error: The logbase " + qualifier + " is an incorrect value.");
    std::string text = FunctionText("log10", operands[1], depth);
    if (value == "10") return text;
    return Checked("1/log10(" + value + ")*" + text);
}

std::string TMathMLConverter::FunctionCall(pugi::xml_node apply, pugi::xml_node definition,
                                           bool topLevel, int depth) {
    std::vector<pugi::xml_node> children = Elements(apply);
    const std::string id = TextContent(children[0]);
    pugi::xml_node lambda = definition;
    if (MathMLLocalName(lambda) != "lambda") {
        lambda = pugi::xml_node();
        for (pugi::xml_node child : Elements(definition))
            if (MathMLLocalName(child) == "lambda") lambda = child;
    }
    if (!lambda) RefuseMalformed("calls the function [" + id + "], which holds no lambda");

    std::vector<std::string> bound;
    for (pugi::xml_node child : Elements(lambda)) {
        if (MathMLLocalName(child) != "bvar") continue;
        std::vector<pugi::xml_node> variable = Elements(child);
        std::string name = variable.size() == 1 && MathMLLocalName(variable[0]) == "ci"
                               ? TextContent(variable[0])
                               : std::string();
        if (!IsIdentifier(name))
            RefuseMalformed("calls the function [" + id + "], whose bound variable [" + name +
                            "] is not valid");
        bound.push_back(name);
    }
    const size_t count = children.size() - 1;
    if (count != bound.size())
        RefuseMalformed("calls the function [" + id + "] with " + std::to_string(count) +
                        " arguments instead of " + std::to_string(bound.size()));

    std::vector<std::string> arguments;
    for (size_t i = 1; i < children.size(); ++i)
        arguments.push_back(Operand(children[i], depth + 1));

    const std::vector<std::string>* outer = boundVariables_;
    boundVariables_ = &bound;
    std::string body = Container(lambda, topLevel, depth + 1);
    boundVariables_ = outer;
    return Checked(Substitute(body, arguments));
}

std::string TMathMLConverter::Substitute(const std::string& body,
                                         const std::vector<std::string>& arguments) {
    // Placeholders stand as " \x01<i>\x02 "; all are replaced in one pass, so
    // an argument is never searched for bound variables again.
    std::string result;
    size_t pos = 0;
    for (;;) {
        size_t begin = body.find(PlaceholderBegin, pos);
        if (begin == std::string::npos) break;
        size_t end = body.find(PlaceholderEnd, begin);
        size_t index = std::stoul(body.substr(begin + 1, end - begin - 1));
        // The operand blanks around the placeholder belong to it.
        size_t from = begin > pos && body[begin - 1] == ' ' ? begin - 1 : begin;
        size_t to = end + 1 < body.size() && body[end + 1] == ' ' ? end + 2 : end + 1;
        result.append(body, pos, from - pos);
        result += arguments[index];
        pos = to;
        Checked(result);
    }
    result.append(body, pos, std::string::npos);
    return result;
}

void TMathMLConverter::Enter(int depth) {
    if (depth > MaxMathMLDepth)
        Refuse(UnsupportedFunctionsError,
               "Error: The mathematical equation of " + Owner() + " is nested too deeply.");
    if (++visits_ > MaxMathMLVisits)
        Refuse(UnsupportedFunctionsError,
               "Error: The mathematical equation of " + Owner() + " is too large.");
}

const std::string& TMathMLConverter::Checked(const std::string& text) {
    if (text.size() > MaxInfixLength)
        Refuse(UnsupportedFunctionsError,
               "Error: The mathematical equation of " + Owner() + " is too large.");
    return text;
}

void TMathMLConverter::Refuse(const std::string& shortMessage, const std::string& line) const {
    RaiseMathMLRefusal(owner_.Environment(), shortMessage, line);
}

void TMathMLConverter::RefuseElement(pugi::xml_node node) const {
    Refuse(UnsupportedFunctionsError, "Error: WinKINO-RAX does not support " +
                                          std::string(MathMLLocalName(node)) +
                                          " in the mathematical equation of " + Owner() + ".");
}

void TMathMLConverter::RefuseMalformed(const std::string& what) const {
    Refuse(UnsupportedFunctionsError,
           "Error: The mathematical equation of " + Owner() + " " + what + ".");
}

void TMathMLConverter::RefusePiecewise() const {
    Refuse(UnsupportedFunctionError,
           "Error: WinKINO-RAX does not support the multilevel hierarchy of piece.");
}

std::string TMathMLConverter::Owner() const {
    return owner_.Name.empty() ? std::string("the rule definition or the initial assignment")
                               : "[" + owner_.Name + "]";
}

} // namespace kr
