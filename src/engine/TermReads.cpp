#include "engine/TermReads.h"

#include "engine/MathematicalModel.h"
#include "expression/SyntaxTree.h"
#include "platform/Errors.h"

#include <string>

namespace kr {

TTermReads ReadsOfTerm(std::string_view term) {
    std::string line(term);
    line += '\r';
    const TSyntaxTree tree = ParseExpression(line, TLexerMode::Expression);
    TTermReads reads;
    // The nodes are in postfix order, which keeps the leaves in the order of the text.
    for (const TSyntaxNode& node : tree.Nodes) {
        if (node.Kind == TNodeKind::StateRef)
            reads.States.push_back(static_cast<int>(node.Index));
        else if (node.Kind == TNodeKind::RateRef)
            reads.Rates.push_back(static_cast<int>(node.Index));
    }
    return reads;
}

void RecordTermReads(TMathematicalModel& model, std::vector<TAlgebraicRuleEquationData>& rules) {
    model.RightHandSideReads.clear();
    model.RateReads.clear();
    try {
        std::vector<TTermReads> rightHandSides, rates;
        rightHandSides.reserve(model.RightHandSides.size());
        for (const std::string& rhs : model.RightHandSides)
            rightHandSides.push_back(rhs == "0.0" ? TTermReads() : ReadsOfTerm(rhs));
        const size_t count = model.RateTerms.size();
        if (model.TriggerTerms.size() != count || model.ElseTerms.size() != count) return;
        rates.reserve(count);
        for (size_t j = 0; j < count; ++j) {
            TTermReads reads = ReadsOfTerm(model.RateTerms[j]);
            if (model.TriggerTerms[j] != "1") {
                reads.Append(ReadsOfTerm(model.TriggerTerms[j]));
                reads.Append(ReadsOfTerm(model.ElseTerms[j]));
            }
            rates.push_back(std::move(reads));
        }
        for (TAlgebraicRuleEquationData& rule : rules)
            rule.Reads = ReadsOfTerm(rule.IPTerm);
        model.RightHandSideReads = std::move(rightHandSides);
        model.RateReads = std::move(rates);
    } catch (const Error&) {
        // A term that does not parse is refused when the model is made ready to run; until
        // then the model has no known structure.
        model.RightHandSideReads.clear();
        model.RateReads.clear();
        for (TAlgebraicRuleEquationData& rule : rules)
            rule.Reads = {};
    }
}

} // namespace kr
