#pragma once
// Consistency of a reaction scheme: every connection names a live symbol of the right layer
// and family, the two sides of each binding agree, and names are unique where they must be.

#include "model/ReactionScheme.h"

#include <string>
#include <vector>

namespace kr::testing_support {

// The faults found, one line each; empty when the scheme is consistent.
std::vector<std::string> SchemeFaults(const TReactionScheme& scheme);

} // namespace kr::testing_support
