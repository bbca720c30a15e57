#pragma once

#include "expression/CompiledTerm.h"
#include "expression/NumericOperations.h"
#include "expression/RandomGenerator.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Everything an evaluation reads: the values that X[n], k[n] and t[n] refer to
// and the random generator. Callers own one context per model run.
struct TEvaluationContext {
    std::vector<double> StateValues;     // X[0] is time
    std::vector<double> ParameterValues; // k[1]..k[26] are GA..GZ
    std::vector<double> RateValues;      // t[j], rate of the j-th reaction-type symbol
    TRandomGenerator Random;
    // Scratch value stack, grown on demand and reused by every evaluation.
    std::vector<double> Stack;
    TPowerCache Powers;
};

// Evaluates a compiled term. The value is rounded to 15 significant digits,
// as if written with %.15G and read back. Raises NumericError at the operation
// that faults (division by zero, overflow, invalid operation, a reference
// index outside its vector).
double Evaluate(const TCompiledTerm& term, TEvaluationContext& context);

// Parses and evaluates an IP term in one go; for repeated evaluation compile
// the term once and call Evaluate.
double EvaluateIPTerm(std::string_view text, TEvaluationContext& context);

// What a user-form expression uses, collected while it is checked.
struct TCheckResult {
    std::vector<std::string> UsedNames;          // in order of first use, case-sensitive
    std::array<bool, 26> UsedSubstrateLetters{}; // S<letter>, indexed 'A'..'Z'
    std::array<bool, 26> UsedModifierLetters{};  // M<letter>
    double Value = 0.0;                          // with random stand-ins; of no further use
};

// Parses a user-form expression and evaluates it with random stand-ins
// (1 <= v < 2) for every name and two-letter reference. Raises Error("syntax
// error") or a NumericError; the caller reports either as a parse error.
TCheckResult CheckExpression(std::string_view text, TEvaluationContext& context);

} // namespace kr
