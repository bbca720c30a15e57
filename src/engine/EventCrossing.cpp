// Events whose trigger is an equality of two changing values (A = B): the equality
// almost never holds on a computed state, so the trigger counts as true where the
// difference A - B changes its sign or reaches 0.
#include "engine/ChangeConditions.h"

#include "engine/RunState.h"
#include "expression/SyntaxTree.h"
#include "platform/Errors.h"
#include "results/CalculationData.h"

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// The sign of a value; "unknown" before the first evaluation or after a failure.
constexpr int UnknownSign = 2;

int SignOf(double value) {
    return value > 0.0 ? 1 : value < 0.0 ? -1 : 0;
}

} // namespace

std::string EqualityDifference(const std::string& trigger) {
    const std::string line = trigger + '\r';
    TSyntaxTree tree;
    try {
        tree = ParseExpression(line, TLexerMode::Expression);
    } catch (const Error&) {
        return "";
    }
    if (tree.Nodes.empty()) return "";
    std::uint32_t root = tree.Root();
    size_t wrappers = 0;
    while (root > 0 && tree.Nodes[root].Kind == TNodeKind::Parentheses) {
        --root;
        ++wrappers;
    }
    const TSyntaxNode& node = tree.Nodes[root];
    if (node.Kind != TNodeKind::Binary || node.Operation != TOpCode::Equal) return "";
    // The left operand occupies the nodes up to node.Left; its "=" is the first one
    // after the last character of its leaves.
    size_t leftEnd = 0;
    for (std::uint32_t i = 0; i <= node.Left; ++i) {
        const TSyntaxNode& leaf = tree.Nodes[i];
        if (leaf.TextLength > 0)
            leftEnd = std::max<size_t>(leftEnd, leaf.TextBegin + leaf.TextLength);
    }
    size_t equal = trigger.find('=', leftEnd);
    if (equal == std::string::npos) return "";
    std::string left = trigger.substr(0, equal), right = trigger.substr(equal + 1);
    // Parentheses around the whole equality open before the left side and close after
    // the right one.
    for (size_t w = 0; w < wrappers; ++w) {
        size_t l = left.find('('), r = right.rfind(')');
        if (l == std::string::npos || r == std::string::npos) return "";
        left.erase(l, 1);
        right.erase(r, 1);
    }
    std::string difference = "(" + left + ")-(" + right + ")";
    try {
        ParseExpression(difference + '\r', TLexerMode::Expression);
    } catch (const Error&) {
        return "";
    }
    return difference;
}

void TChangeConditions::ResetCrossings() {
    crossingSigns_.assign(Events.size(), UnknownSign);
}

// The sign of each equality's difference on a state (as rate expressions see it).
void TChangeConditions::CrossingSigns(TRunState& run, const std::vector<double>& state,
                                      std::vector<int>& signs) {
    using Which = TModelFunctions::EventExpression;
    signs.assign(Events.size(), UnknownSign);
    for (size_t e = 0; e < Events.size(); ++e) {
        if (Events[e].Crossing.empty()) continue;
        signs[e] = SignOf(run.Functions->EventValue(Events[e].EventIndex, Which::Crossing, state,
                                                    run.ParameterValues, run.RateValues));
    }
}

// An equality holds where its difference reached 0 or changed its sign since the
// signs last kept.
bool TChangeConditions::Crossed(size_t e, int sign) const {
    if (e >= crossingSigns_.size()) return false;
    int before = crossingSigns_[e];
    if (before == UnknownSign || sign == UnknownSign) return false;
    return sign == 0 || (before != 0 && sign != before);
}

bool TChangeConditions::OnlyJustAfterDue(double t) const {
    if (cursor_ < PerturbationPoints.size() && PerturbationPoints[cursor_].Time <= t) return false;
    bool any = false;
    for (const TEventData& e : PendingEvents)
        if (t >= e.ExecutionTime) {
            if (!e.JustAfter) return false;
            any = true;
        }
    return any;
}

bool TChangeConditions::HasRuleLikeEvents() const {
    return std::any_of(Events.begin(), Events.end(), RuleLike);
}

void TChangeConditions::ApplyRuleLikeEventsTo(TRunState& run, std::vector<double>& state) {
    size_t n = Events.size();
    triggers_.assign(n, 0.0);
    values_.assign(n, 0.0);
    elses_.assign(n, 0.0);
    run.Functions->Events(state, run.ParameterValues, run.RateValues, triggers_, values_, elses_);
    for (size_t e = 0; e < n; ++e) {
        if (!RuleLike(Events[e])) continue;
        double value = triggers_[e] == 1.0 ? values_[e] : elses_[e];
        for (int target : Events[e].Targets)
            state[target] = std::fabs(value) < TinyValue ? 0.0 : value;
    }
}

} // namespace kr
