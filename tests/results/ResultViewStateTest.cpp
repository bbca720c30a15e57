/*
 * Checks TResultViewState. FollowVariables remembers a list of graph variable names and returns
 * true only when the new list differs from the remembered one; the mass-balance view starts in
 * step mode.
 */
#include "results/ResultViewState.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

TEST(ResultViewStateTest, VariablesChangeWithNamesCountOrOrderOnly) {
    TResultViewState view;
    const std::vector<std::string> ab{"A", "B"};
    EXPECT_TRUE(view.FollowVariables(ab)); // nothing remembered yet
    EXPECT_FALSE(view.FollowVariables(ab));
    EXPECT_EQ(view.GraphVariableNames, ab);

    // Order, count, letter case and an empty list each count as a change.
    const std::vector<std::string> changes[] = {{"B", "A"}, {"B", "A", "C"}, {"B", "a", "C"}, {}};
    for (const auto& names : changes) {
        EXPECT_TRUE(view.FollowVariables(names));
        EXPECT_EQ(view.GraphVariableNames, names);
        EXPECT_FALSE(view.FollowVariables(names));
    }
}

TEST(ResultViewStateTest, MassBalanceViewStartsByStep) {
    EXPECT_TRUE(TResultViewState().ByStepView);
}

} // namespace
} // namespace kr
