/*
 * Replaces the remembered variable names only when the new ones differ in count, content or order.
 */
#include "results/ResultViewState.h"

#include <algorithm>

namespace kr {

bool TResultViewState::FollowVariables(std::span<const std::string> names) {
    if (std::ranges::equal(names, GraphVariableNames)) return false;
    GraphVariableNames.assign(names.begin(), names.end());
    return true;
}

} // namespace kr
