#pragma once

#include <string_view>
#include <vector>

namespace kr {

// The state variables (X[n]) and rates (t[n]) one IP term reads, in the order of the
// text with repeats kept, as its parsed form gives them.
struct TTermReads {
    std::vector<int> States;
    std::vector<int> Rates;

    // Appends what `other` reads, after what this term reads.
    void Append(const TTermReads& other) {
        States.insert(States.end(), other.States.begin(), other.States.end());
        Rates.insert(Rates.end(), other.Rates.begin(), other.Rates.end());
    }
};

// Parses `term` once; raises Error("syntax error") when it does not parse.
TTermReads ReadsOfTerm(std::string_view term);

} // namespace kr
