/*
 * Reads the id, name and math child of SBML elements, maps csymbols to kinetic text, and evaluates
 * an element's math. EvaluateMath first gets infix text from TMathMLConverter and replaces the
 * internal operators. It then cuts a piecewise result at its colons, pairs the parentheses of each
 * piece with Balanced, and evaluates the condition before it chooses a value. Refusals go through
 * RaiseRefusal, which reports to the environment before raising.
 */
#include "exchange/MathMLConverter.h"

#include "platform/NumberFormat.h"

namespace kr {

namespace {

// Appends ")" or prepends "(" until the parentheses pair up.
std::string Balanced(std::string text) {
    // Only counts are compared, not order, so ")(" is returned unchanged. "(a+b" becomes "(a+b)"
    // and "a)" becomes "(a)".
    long open = 0, close = 0;
    for (char c : text) {
        if (c == '(') ++open;
        if (c == ')') ++close;
    }
    if (open > close) text.append(static_cast<size_t>(open - close), ')');
    if (close > open) text.insert(0, static_cast<size_t>(close - open), '(');
    return text;
}

} // namespace

void TSBMLBase::ReadFromXml(pugi::xml_node element) {
    Id = element.attribute("id").value();
    pugi::xml_attribute name = element.attribute("name");
    // A name attribute that is missing or empty falls back to the id.
    Name = name && *name.value() ? name.value() : Id;
}

void TSBMLMathBase::ReadFromXml(pugi::xml_node element) {
    TSBMLBase::ReadFromXml(element);
    // Reset before the search, so that reading an element without a math child leaves no node from
    // an earlier read.
    math_ = pugi::xml_node();
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_element && mathml_detail::LocalName(child) == "math") {
            math_ = child;
            break;
        }
    }
}

std::string TSBMLMathBase::MapSymbol(const std::string& text, pugi::xml_node element) {
    enum class TSymbol { Unknown, Time, Delay, Avogadro };
    TSymbol symbol = TSymbol::Unknown;
    const std::string url = element.attribute("definitionURL").value();
    // The definition URL says what the symbol is; its text is only a name and
    // decides when no URL is given.
    if (url == SBMLTimeSymbolURI)
        symbol = TSymbol::Time;
    else if (url == SBMLDelaySymbolURI)
        symbol = TSymbol::Delay;
    else if (url == SBMLAvogadroSymbolURI)
        symbol = TSymbol::Avogadro;
    else if (url.empty()) {
        // These names are matched only when the URL is empty. A non-empty URL that matches none of
        // the three symbols stays Unknown and is refused.
        if (text == "delay")
            symbol = TSymbol::Delay;
        else if (EqualsIgnoreCase(text, "time") || text == "t" || text == "T" || text == "s" ||
                 text == "S")
            symbol = TSymbol::Time;
        else if (text == "avogadro")
            symbol = TSymbol::Avogadro;
    }
    switch (symbol) {
    case TSymbol::Time:
        return "Time";
    case TSymbol::Avogadro:
        return "6.0221E23";
    case TSymbol::Delay:
        // Refuse never returns, so the Delay case cannot fall through into Unknown.
        Refuse(UnsupportedFunctionsError,
               "Error: WinKINO-RAX does not support time delays in the mathematical equation of " +
                   OwnerText("the rule definition") + ".");
    case TSymbol::Unknown:
        break;
    }
    Refuse(UnsupportedFunctionsError, "Error: WinKINO-RAX does not support " + text + ".");
}

std::string TSBMLMathBase::MapIdentifier(const std::string& text) {
    return text;
}

void TSBMLMathBase::NoteOperand(const std::string&) {}

std::string TSBMLMathBase::InfixFromMathML(pugi::xml_node element) {
    return TMathMLConverter(*this).Convert(element);
}

std::string TSBMLMathBase::EvaluateMath() {
    if (!math_) return FormulaFailureMarker();
    const std::string text = ReplaceInternalOperators(InfixFromMathML(math_));
    // Piecewise text has the form "(value):(condition)" or "(value):(condition):otherwise". Text
    // without a colon is a plain formula.
    const size_t first = text.find(':');
    if (first == std::string::npos) return EvaluateImportedFormula(text);
    const size_t second = text.find(':', first + 1);
    const std::string value = Balanced(text.substr(0, first));
    const std::string condition =
        Balanced(text.substr(first + 1, second == std::string::npos ? second : second - first - 1));
    // A condition that cannot be evaluated decides nothing: the value is
    // unknown, not the otherwise.
    const std::string holds = EvaluateImportedFormula(condition);
    // A condition that gives "1" selects the value. Any other result selects the otherwise, or "0"
    // when there is none. For example, "(2):(3>1):(5)" evaluates 2.
    if (holds == FormulaFailureMarker()) return holds;
    if (holds == "1") return EvaluateImportedFormula(value);
    if (second == std::string::npos) return "0";
    return EvaluateImportedFormula(Balanced(text.substr(second + 1)));
}

void TSBMLMathBase::Refuse(const std::string& shortMessage, const std::string& line) const {
    mathml_detail::RaiseRefusal(environment_, shortMessage, line);
}

std::string TSBMLMathBase::OwnerText(std::string_view unnamed) const {
    return Name.empty() ? std::string(unnamed) : "[" + Name + "]";
}

} // namespace kr
