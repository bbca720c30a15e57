/*
 * Converts a MathML content tree, read with pugixml, into kinetic infix text. Convert hands the
 * root to Apply or Container. Container drops bvar children and demands a single expression, and
 * it allows a piecewise only at the top level. Apply chooses by the head element: the operator
 * table, plain functions, derived functions expanded from templates, or a ci naming a user
 * function that the environment defines. Operand puts parentheses around applications and blanks
 * around atoms, and AtomValue maps the leaf elements. Each step calls Enter to bound nesting and
 * total visits. Refusals report to the environment and then throw TMathMLError, so they never
 * return.
 */
#include "exchange/MathMLConverter.h"

#include <climits>
#include <vector>

namespace kr {

namespace {

// An operand count outside MinOperands..MaxOperands is refused, except that a non-empty Empty lets
// zero operands yield that identity value.
struct TOperatorInfo {
    std::string_view Element;
    std::string_view Text; // internal operator written between operands
    int MinOperands;
    int MaxOperands;
    std::string_view Empty; // value of an application without operands
};

// For example <apply><plus/></apply> gives "0" and <apply><and/></apply> gives "1". minus takes
// one operand (negation) or two.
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

// root and log are routed through Qualified before this Name is used. MathML ln maps to log and
// MathML log to log10.
constexpr TFunctionInfo Functions[] = {
    {"abs", "abs"},     {"root", "sqrt"},   {"factorial", "fact"}, {"exp", "exp"},
    {"ln", "log"},      {"log", "log10"},   {"ceiling", "ceil"},   {"floor", "floor"},
    {"round", "round"}, {"sin", "sin"},     {"cos", "cos"},        {"tan", "tan"},
    {"arcsin", "asin"}, {"arccos", "acos"}, {"arctan", "atan"},
};

// Functions of MathML that the kinetic language writes with its own functions; "#" stands
// for the argument in parentheses.
constexpr TFunctionInfo DerivedFunctions[] = {
    {"sec", "1/cos#"},
    {"csc", "1/sin#"},
    {"cot", "1/tan#"},
    {"sinh", "(exp#-exp(-#))/2"},
    {"cosh", "(exp#+exp(-#))/2"},
    {"tanh", "(exp#-exp(-#))/(exp#+exp(-#))"},
    {"sech", "2/(exp#+exp(-#))"},
    {"csch", "2/(exp#-exp(-#))"},
    {"coth", "(exp#+exp(-#))/(exp#-exp(-#))"},
    {"arcsec", "acos(1/#)"},
    {"arccsc", "asin(1/#)"},
    {"arccot", "atan(1/#)"},
    {"arcsinh", "log(#+sqrt(#*#+1))"},
    {"arccosh", "log(#+sqrt(#*#-1))"},
    {"arctanh", "log((1+#)/(1-#))/2"},
    {"arcsech", "log((1+sqrt(1-#*#))/#)"},
    {"arccsch", "log(1/#+sqrt(1/(#*#)+1))"},
    {"arccoth", "log((#+1)/(#-1))/2"},
};

// Relations that MathML applies to more than two operands: a chain that holds when each
// neighbouring pair does.
bool IsChainedRelation(std::string_view element) {
    // neq is absent, so a neq with more than two operands is refused by its operand count.
    return element == "eq" || element == "lt" || element == "gt" || element == "leq" ||
           element == "geq";
}

// Linear search over the table; nullptr when the element is unknown.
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

const TFunctionInfo* FindDerivedFunction(std::string_view element) {
    for (const TFunctionInfo& info : DerivedFunctions)
        if (info.Element == element) return &info;
    return nullptr;
}

} // namespace

namespace mathml_detail {

// Matching uses only the part after the first colon, so "m:apply" counts as "apply"; the namespace
// itself is not compared.
std::string_view LocalName(pugi::xml_node node) {
    std::string_view name = node.name();
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void RaiseRefusal(TMathMLEnvironment* environment, const std::string& shortMessage,
                  const std::string& line) {
    // The environment, when present, gets the full line first; the throw follows in every case, so
    // every Refuse... caller ends its path here.
    if (environment) environment->ReportError(line);
    throw TMathMLError(shortMessage, line);
}

// Text, comments and other non-element nodes are skipped; document order is kept.
std::vector<pugi::xml_node> Elements(pugi::xml_node node) {
    std::vector<pugi::xml_node> elements;
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element) elements.push_back(child);
    return elements;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Only space, tab, CR and LF are stripped. "  1.5\n" gives "1.5", and an all-blank text gives "".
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
std::string TextContent(pugi::xml_node node, std::string* afterSep) {
    // Text and CDATA pieces are joined before trimming, and other elements add nothing. For <cn> 1
    // <sep/> 3 </cn> this returns "1" with "3" in afterSep. Text after a second sep still goes to
    // after. Without afterSep, everything after the sep is dropped.
    std::string before, after;
    bool separated = false;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            (separated ? after : before) += child.value();
        else if (child.type() == pugi::node_element && LocalName(child) == "sep")
            separated = true;
    }
    if (afterSep) *afterSep = separated ? Trimmed(after) : std::string();
    return Trimmed(before);
}

bool HasSep(pugi::xml_node node) {
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && LocalName(child) == "sep") return true;
    return false;
}

// SBML identifiers: a letter or "_", then letters, digits and "_".
bool IsIdentifier(std::string_view text) {
    // ASCII only: "_k1" passes; "1k", "k-1" and "" fail.
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        // A non-letter is accepted only as a digit after the first character.
        if (!letter && (i == 0 || c < '0' || c > '9')) return false;
    }
    return true;
}

} // namespace mathml_detail

using namespace mathml_detail;

// A null element gives "". A root apply is converted as a whole formula without the outer
// parentheses that Container would add.
std::string TMathMLConverter::Convert(pugi::xml_node element) {
    if (!element) return std::string();
    if (LocalName(element) == "apply") return Apply(element, true, 0);
    return Container(element, true, 0);
}

std::string TMathMLConverter::Container(pugi::xml_node node, bool topLevel, int depth) {
    Enter(depth);
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child : Elements(node))
        if (LocalName(child) != "bvar") children.push_back(child);
    // A container with nothing but bvar children, such as an empty lambda, converts to "".
    if (children.empty()) return std::string();
    if (children.size() > 1) {
        // Two neighbouring piecewise elements get the piecewise refusal rather than the generic
        // malformed one.
        for (size_t i = 0; i + 1 < children.size(); ++i)
            if (LocalName(children[i]) == "piecewise" && LocalName(children[i + 1]) == "piecewise")
                RefusePiecewise();
        RefuseMalformed("holds more than one expression in one " + std::string(LocalName(node)));
    }
    pugi::xml_node child = children[0];
    std::string_view name = LocalName(child);
    if (name == "piecewise") {
        // Only a whole formula can be a piecewise: it becomes a switch with
        // value, condition and otherwise.
        if (!topLevel) RefusePiecewise();
        return Piecewise(child, depth + 1);
    }
    // lambda and math wrappers pass topLevel on, so a function body or a nested math may still be
    // a whole-formula piecewise.
    if (name == "lambda" || name == "math") return Container(child, topLevel, depth + 1);
    if (name == "apply" && topLevel) return Checked("(" + Apply(child, true, depth + 1) + ")");
    return Operand(child, depth + 1);
}

// Heads are tried in order: operator table, plain function, derived function, user function by ci,
// then a bare atom with no operands.
std::string TMathMLConverter::Apply(pugi::xml_node apply, bool topLevel, int depth) {
    Enter(depth);
    std::vector<pugi::xml_node> children = Elements(apply);
    if (children.empty()) RefuseMalformed("holds an empty application");
    pugi::xml_node head = children[0];
    std::string_view name = LocalName(head);
    std::vector<pugi::xml_node> operands(children.begin() + 1, children.end());
    const int count = static_cast<int>(operands.size());

    if (const TOperatorInfo* op = FindOperator(name)) {
        // Operators with an empty Empty, such as minus, fall through and are refused by the count
        // check below.
        if (count == 0 && !op->Empty.empty()) return std::string(op->Empty);
        // This runs before the range check, so chained relations escape MaxOperands. eq with a, b,
        // c gives "( a = b )&( b = c )". Each operand is converted once even though the inner ones
        // appear twice.
        if (count > 2 && IsChainedRelation(name)) {
            // a < b < c holds when a < b and b < c: "(a<b)&(b<c)".
            std::vector<std::string> texts;
            for (int i = 0; i < count; ++i)
                texts.push_back(Operand(operands[i], depth + 1));
            std::string text;
            for (int i = 0; i + 1 < count; ++i) {
                if (i > 0) text += "&";
                text += "(" + texts[i] + std::string(op->Text) + texts[i + 1] + ")";
                Checked(text);
            }
            return text;
        }
        if (count < op->MinOperands || count > op->MaxOperands)
            RefuseMalformed("applies " + std::string(name) + " to " + std::to_string(count) +
                            " operand" + (count == 1 ? "" : "s"));
        std::string text;
        // Operands are joined by the operator text: plus of a, b, c gives " a + b + c ". A nested
        // result gets its parentheses from Operand.
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += op->Text;
            text += Operand(operands[i], depth + 1);
            Checked(text);
        }
        // Only the one-operand forms get their own parentheses: "(- a )" and "(! a )".
        if (op->Text == "-" && count == 1) return "(-" + text + ")";
        if (op->Text == "!") return "(!" + text + ")";
        return text;
    }
    if (const TFunctionInfo* function = FindFunction(name)) {
        // Qualified gets all operands, including a leading degree or logbase.
        if (name == "root" || name == "log") return Qualified(name, operands, depth + 1);
        if (count != 1)
            RefuseMalformed("applies " + std::string(name) + " to " + std::to_string(count) +
                            " operands");
        return FunctionText(function->Name, operands[0], depth + 1);
    }
    if (const TFunctionInfo* derived = FindDerivedFunction(name)) {
        if (count != 1)
            RefuseMalformed("applies " + std::string(name) + " to " + std::to_string(count) +
                            " operands");
        pugi::xml_node argument = operands[0];
        const std::string inner = LocalName(argument) == "apply" ? Apply(argument, false, depth + 1)
                                                                 : Operand(argument, depth + 1);
        std::string text = "(";
        // Each "#" becomes "(" + inner + ")". sec of x gives "(1/cos( x ))", and sinh of x gives
        // "((exp( x )-exp(-( x )))/2)". The argument is converted once and copied at every "#".
        for (char c : derived->Name) {
            if (c == '#')
                text += "(" + inner + ")";
            else
                text += c;
        }
        return Checked(text + ")");
    }
    if (name == "ci") {
        TMathMLEnvironment* environment = owner_.Environment();
        std::string id = TextContent(head);
        // Without an environment, or for an id that is not an identifier, no definition is looked
        // up.
        pugi::xml_node definition = environment && IsIdentifier(id)
                                        ? environment->FunctionDefinitionMath(id)
                                        : pugi::xml_node();
        if (definition) return FunctionCall(apply, definition, topLevel, depth);
        // A ci head with no operands and no definition falls through and is read as a plain
        // identifier.
        if (count > 0) RefuseMalformed("calls the undefined function [" + id + "]");
    }
    // An application of a single operand is that operand.
    if (count == 0) return Operand(head, depth + 1);
    if (name == "csymbol") {
        std::string value;
        AtomValue(head, value); // refuses delay and unknown symbols
    }
    // Non-function heads with operands are refused as malformed; any other head is refused by
    // name. Both calls throw, so no return follows.
    if (name == "apply" || name == "cn" || name == "csymbol" || name == "piecewise")
        RefuseMalformed("applies " + std::string(name) + " as a function");
    RefuseElement(head);
}

// Applications get parentheses and atoms one blank on each side, e.g. " 2 ". Apply calls Enter
// itself, so Enter here counts only atoms.
std::string TMathMLConverter::Operand(pugi::xml_node node, int depth) {
    std::string_view name = LocalName(node);
    if (name == "apply") return Checked("(" + Apply(node, false, depth) + ")");
    Enter(depth);
    if (name == "piecewise") RefusePiecewise();
    std::string value;
    if (!AtomValue(node, value)) RefuseElement(node);
    return " " + value + " ";
}

// An unknown element returns false without refusing, which lets Operand choose the refusal. cn
// goes through Enclosed, so -2 becomes "(-2)".
bool TMathMLConverter::AtomValue(pugi::xml_node node, std::string& value) {
    std::string_view name = LocalName(node);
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
        // Bound names are checked before identifier validity. Their placeholders return before
        // NoteOperand, since the arguments were noted when converted.
        if (boundVariables_) {
            // Bound variables of a function body stay placeholders until the
            // arguments replace them all at once.
            for (size_t i = 0; i < boundVariables_->size(); ++i) {
                if ((*boundVariables_)[i] == text) {
                    value = BoundPlaceholder(i);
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

// A piecewise holds at most one piece and at most one otherwise, and no piece may follow the
// otherwise; a second piece is refused as multilevel. The value of piece x, x>0 with otherwise 0
// is "( x ):(( x > 0 )): 0 ". An otherwise alone gives just its value.
std::string TMathMLConverter::Piecewise(pugi::xml_node piecewise, int depth) {
    Enter(depth);
    pugi::xml_node piece, otherwise;
    for (pugi::xml_node child : Elements(piecewise)) {
        std::string_view name = LocalName(child);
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
        // depth + 2 counts the otherwise or piece level between the piecewise and its operands.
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

// visits_ accumulates over every call on this converter, so a wide but shallow tree is bounded as
// well as a deep one.
void TMathMLConverter::Enter(int depth) {
    if (depth > MaxMathMLDepth)
        Refuse(UnsupportedFunctionsError,
               "Error: The mathematical equation of " + Owner() + " is nested too deeply.");
    if (++visits_ > MaxMathMLVisits)
        Refuse(UnsupportedFunctionsError,
               "Error: The mathematical equation of " + Owner() + " is too large.");
}

// Returns the same reference so it can wrap a return expression; callers copy the result within
// that same expression.
const std::string& TMathMLConverter::Checked(const std::string& text) {
    if (text.size() > MaxInfixLength)
        Refuse(UnsupportedFunctionsError,
               "Error: The mathematical equation of " + Owner() + " is too large.");
    return text;
}

void TMathMLConverter::Refuse(const std::string& shortMessage, const std::string& line) const {
    RaiseRefusal(owner_.Environment(), shortMessage, line);
}

void TMathMLConverter::RefuseElement(pugi::xml_node node) const {
    Refuse(UnsupportedFunctionsError, "Error: WinKINO-RAX does not support " +
                                          std::string(LocalName(node)) +
                                          " in the mathematical equation of " + Owner() + ".");
}

void TMathMLConverter::RefuseMalformed(const std::string& what) const {
    Refuse(UnsupportedFunctionsError,
           "Error: The mathematical equation of " + Owner() + " " + what + ".");
}

void TMathMLConverter::RefusePiecewise() const {
    // Uses UnsupportedFunctionError, not the UnsupportedFunctionsError of the other refusals.
    Refuse(UnsupportedFunctionError,
           "Error: WinKINO-RAX does not support the multilevel hierarchy of piece.");
}

std::string TMathMLConverter::Owner() const {
    // An owner without a name stands for a rule definition or an initial assignment.
    return owner_.Name.empty() ? std::string("the rule definition or the initial assignment")
                               : "[" + owner_.Name + "]";
}

} // namespace kr
