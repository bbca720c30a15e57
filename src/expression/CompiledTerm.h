#pragma once

#include "expression/SyntaxTree.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kr {

// Instructions of a compiled term: a postfix program for a value stack, with the
// opcodes of Operations.h. Operands are pushed in the order of the text, so random
// draws keep their left-to-right order; binary operations pop b, then a, and push
// a op b; prefix operations and functions replace the top of the stack.
struct TInstruction {
    TOpCode Code;
    std::uint32_t Index; // reference index
    double Value;        // constant
};

// An expression parsed once for repeated evaluation. Cheap to evaluate: one
// forward pass over a flat instruction array, no allocation, no text.
class TCompiledTerm {
public:
    TCompiledTerm() = default;

    const std::vector<TInstruction>& Code() const { return code_; }
    // Largest number of values on the stack during an evaluation.
    std::uint32_t StackDepth() const { return stackDepth_; }
    // One more than the largest index the term reads of the states, parameters and rates
    // (0: none), so that an evaluation can check the sizes once.
    std::uint32_t StateReach() const { return stateReach_; }
    std::uint32_t ParameterReach() const { return parameterReach_; }
    std::uint32_t RateReach() const { return rateReach_; }
    bool Empty() const { return code_.empty(); }

    // Builds the program from a parsed tree (parentheses and prefix "+" vanish).
    static TCompiledTerm FromTree(const TSyntaxTree& tree);

private:
    std::vector<TInstruction> code_;
    std::uint32_t stackDepth_ = 0;
    std::uint32_t stateReach_ = 0, parameterReach_ = 0, rateReach_ = 0;
};

// Parses an expression (IP term or user form) once. Raises Error("syntax
// error") on any text the grammar rejects.
TCompiledTerm Compile(std::string_view text);

} // namespace kr
