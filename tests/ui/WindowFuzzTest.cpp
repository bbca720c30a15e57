// The main window driven by a randomized user, seed by seed, with the document checked after
// every step. Environment:
//   KR_FUZZ_ACTIONS=n     steps per seed (default 500)
//   KR_FUZZ_SEED=s        WindowFuzz.Replay plays that seed alone (the seed groups skip)
//   KR_FUZZ_STEPS="..."   WindowFuzz.Replay plays exactly these steps ("Place:12 Undo:7 ...")
//   KR_FUZZ_TRACE=1       print each step and the messages it showed (a crash ends the run
//                         without a report: the last step printed is the one that crashed)
//   KR_FUZZ_SHRINK=s      seconds spent shrinking a failing list (default 60; 0: none)
#include "WindowFuzz.h"
#include "SchemeConsistency.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace kr::testing_support {
namespace {

// Twenty seeds, each its own test entry, so that two at a time stay well within the timeout
// under the sanitizers.
constexpr int GroupCount = 20;
constexpr int SeedsPerGroup = 1;

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

int EnvNumber(const char* name, int fallback) {
    const std::optional<std::string> text = Env(name);
    return text ? std::atoi(text->c_str()) : fallback;
}

bool ReplayRequested() {
    return Env("KR_FUZZ_SEED") || Env("KR_FUZZ_STEPS");
}

TFuzzOptions Options() {
    return {EnvNumber("KR_FUZZ_TRACE", 0) != 0};
}

// Plays the steps; a failure is shrunk and reported with the way to replay it.
void PlayAndReport(const std::vector<TFuzzStep>& steps, const std::string& origin) {
    const auto start = std::chrono::steady_clock::now();
    std::cerr << "[fuzz] " << origin << ", " << steps.size() << " steps" << std::endl;
    std::string summary;
    TFuzzOptions options = Options();
    options.Summary = &summary;
    const std::optional<TFuzzFailure> failure = PlaySteps(steps, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!failure) {
        std::cerr << "[fuzz] " << origin << ": " << steps.size() << " steps in " << seconds
                  << " s (" << steps.size() / seconds << " per second); " << summary << std::endl;
        return;
    }
    const std::vector<TFuzzStep> shortest =
        ShrinkSteps(steps, *failure, EnvNumber("KR_FUZZ_SHRINK", 60));
    ADD_FAILURE() << origin << " fails after step " << failure->Step << " ("
                  << StepText(steps[failure->Step]) << "):\n"
                  << failure->Message << "\nShortest failing list (" << shortest.size()
                  << " steps), to replay:\n  KR_FUZZ_STEPS='" << StepsText(shortest)
                  << "' test_ui --gtest_filter=WindowFuzz.Replay";
}

class WindowFuzzTest : public ::testing::TestWithParam<int> {};

TEST_P(WindowFuzzTest, SeedsKeepTheDocumentConsistent) {
    if (ReplayRequested()) GTEST_SKIP() << "a replay was asked for";
    const int actions = EnvNumber("KR_FUZZ_ACTIONS", 500);
    for (int k = 0; k < SeedsPerGroup; ++k) {
        const std::uint64_t seed = static_cast<std::uint64_t>(GetParam() * SeedsPerGroup + k + 1);
        PlayAndReport(MakeSteps(seed, actions), "seed " + std::to_string(seed));
    }
}

INSTANTIATE_TEST_SUITE_P(Group, WindowFuzzTest, ::testing::Range(0, GroupCount));

TEST(WindowFuzz, Replay) {
    if (const std::optional<std::string> text = Env("KR_FUZZ_STEPS")) {
        const std::optional<std::vector<TFuzzStep>> steps = ParseSteps(*text);
        ASSERT_TRUE(steps) << "KR_FUZZ_STEPS is not a list of steps";
        PlayAndReport(*steps, "the given steps");
    } else if (const std::optional<std::string> seed = Env("KR_FUZZ_SEED")) {
        PlayAndReport(MakeSteps(std::stoull(*seed), EnvNumber("KR_FUZZ_ACTIONS", 500)),
                      "seed " + *seed);
    } else {
        GTEST_SKIP() << "set KR_FUZZ_SEED or KR_FUZZ_STEPS";
    }
}

TEST(WindowFuzz, StepListsReadBackAndSeedsRepeat) {
    const std::vector<TFuzzStep> steps = MakeSteps(7, 200);
    EXPECT_EQ(MakeSteps(7, 200).back().Choice, steps.back().Choice);
    const std::optional<std::vector<TFuzzStep>> again = ParseSteps(StepsText(steps));
    ASSERT_TRUE(again);
    EXPECT_EQ(StepsText(*again), StepsText(steps));
    EXPECT_FALSE(ParseSteps("Place:1 Fly:2"));
    EXPECT_FALSE(ParseSteps("Place"));
}

// The checker itself sees the faults it is there for.
TEST(WindowFuzz, SchemeCheckFindsBrokenConnections) {
    TReactionScheme scheme;
    TLayer& one = scheme.AddLayer("Layer 1");
    TLayer& two = scheme.AddLayer("Layer 2");
    auto x = CreateSymbolOfType("Reactant");
    auto y = CreateSymbolOfType("Reactant");
    auto step = CreateSymbolOfType("Mass Action");
    x->SymbolName = "X";
    y->SymbolName = "Y";
    step->SymbolName = "R";
    auto* reactantX = static_cast<TReactant*>(x.get());
    auto* reactantY = static_cast<TReactant*>(y.get());
    auto* reaction = static_cast<TMassAction*>(step.get());
    one.Reactants.emplace_back(static_cast<TReactant*>(x.release()));
    two.Reactants.emplace_back(static_cast<TReactant*>(y.release()));
    one.Reactions.emplace_back(static_cast<TReaction*>(step.release()));
    ASSERT_TRUE(scheme.Connect(*reactantX, *reaction, ConnectionRole::Substrate));
    EXPECT_TRUE(SchemeFaults(scheme).empty());

    reaction->Products = {reactantY, reactantY};
    reactantX->Bound = true;
    const std::vector<std::string> faults = SchemeFaults(scheme);
    const std::vector<std::string> expected = {
        "X: bound flag disagrees with its defining equation", "R: product Y is on another layer",
        "R: product Y is on another layer", "R: product Y listed twice"};
    EXPECT_EQ(faults, expected);
    reaction->Products.clear();
    reactantX->Bound = false;
    scheme.ClearLayer(two);
    reaction->Substrates.push_back(reactantY); // no longer in the scheme
    EXPECT_EQ(SchemeFaults(scheme), std::vector<std::string>{"R: substrate is not in the scheme"});
}

} // namespace
} // namespace kr::testing_support
