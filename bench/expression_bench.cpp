// Cost of the interpreter's hot path: evaluating compiled IP terms.
#include "expression/DecimalRounding.h"
#include "expression/Interpreter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// States are 0.5 + 0.01 i and parameters 1.0 + 0.1 i, so index 10 holds 0.6 and 2.0; all 10 rates
// are 1.0.
kr::TEvaluationContext MakeContext() {
    kr::TEvaluationContext context;
    context.StateValues.assign(60, 0.0);
    context.ParameterValues.assign(60, 0.0);
    for (int i = 0; i < 60; ++i) {
        context.StateValues[i] = 0.5 + 0.01 * i;
        context.ParameterValues[i] = 1.0 + 0.1 * i;
    }
    context.RateValues.assign(10, 1.0);
    return context;
}

// Items processed = evaluated terms, so the report reads as time per term.
void EvaluateTerm(benchmark::State& state, const std::string& text) {
    kr::TEvaluationContext context = MakeContext();
    // Compiled once before the loop, so only Evaluate is measured.
    const kr::TCompiledTerm term = kr::Compile(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(kr::Evaluate(term, context));
    state.SetItemsProcessed(state.iterations());
}

// Builds a sum of products, e.g. MassActionSum(2) gives "k[1]*X[1] + k[2]*X[2]".
std::string MassActionSum(int terms) {
    std::string text;
    for (int i = 1; i <= terms; ++i)
        text += (i > 1 ? " + k[" : "k[") + std::to_string(i) + "]*X[" + std::to_string(i) + "]";
    return text;
}

void BM_MichaelisMenten(benchmark::State& state) {
    EvaluateTerm(state, "(k[1]*X[1])/(k[2]+X[1])");
}
BENCHMARK(BM_MichaelisMenten);

void BM_Sum50(benchmark::State& state) {
    EvaluateTerm(state, MassActionSum(50));
}
BENCHMARK(BM_Sum50);

void BM_HillWithPower(benchmark::State& state) {
    EvaluateTerm(state, "k[1]*X[1]^4/(k[2]^4+X[1]^4)");
}
BENCHMARK(BM_HillWithPower);

// Parsing on every call, for comparison with the compiled form.
void BM_MichaelisMentenFromText(benchmark::State& state) {
    kr::TEvaluationContext context = MakeContext();
    // The text is parsed again on every iteration, so the gap to BM_MichaelisMenten is the parsing
    // cost.
    for (auto _ : state)
        benchmark::DoNotOptimize(kr::EvaluateIPTerm("(k[1]*X[1])/(k[2]+X[1])", context));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MichaelisMentenFromText);

void BM_RoundTo15Digits(benchmark::State& state) {
    double value = 0.123456789012345678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kr::RoundTo15Digits(value));
        // The argument changes by a factor of 1.000001 each iteration, so the call is never given
        // the same value twice in a row.
        value *= 1.000001;
    }
}
BENCHMARK(BM_RoundTo15Digits);

void BM_RoundTo15DigitsTiny(benchmark::State& state) {
    // Same as above at a magnitude near 1e-12, to time rounding of very small values.
    double value = 1.23456789012345678e-12;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kr::RoundTo15Digits(value));
        value *= 1.000001;
    }
}
BENCHMARK(BM_RoundTo15DigitsTiny);

} // namespace
