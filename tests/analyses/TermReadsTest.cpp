/*
 * Checks that ReadsOfTerm lists the state (X) and rate (t) indices a term refers to, in text order
 * and with repeats. ReferencesInText scans the raw text for letter[n] and serves as the reference
 * answer. The example test derives three bundled models and compares this answer with the reads of
 * every right-hand side, every rate term (with its trigger and else parts) and every algebraic
 * rule.
 */
#include "AnalysisTestSupport.h"

#include "document/Document.h"
#include "engine/TermReads.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kr {
namespace {

// The references `letter`[n] of a term as its text shows them, the way the Jacobian's
// structure was once read from the terms.
std::vector<int> ReferencesInText(const std::string& term, char letter) {
    std::vector<int> indices;
    for (size_t p = term.find(letter); p != std::string::npos; p = term.find(letter, p + 1)) {
        // There must be room for the '[' and at least one more character, and the letter must be
        // followed directly by '['.
        if (p + 2 >= term.size() || term[p + 1] != '[') continue;
        // The letter is skipped when it ends a longer name, so "abX[1]" is not read as X[1].
        if (p > 0 && (std::isalnum(static_cast<unsigned char>(term[p - 1])) || term[p - 1] == '_'))
            continue;
        int value = 0;
        size_t q = p + 2;
        while (q < term.size() && std::isdigit(static_cast<unsigned char>(term[q])))
            value = value * 10 + (term[q++] - '0');
        // Only a digit run closed by ']' counts: X[] and X[1a] are ignored.
        if (q > p + 2 && q < term.size() && term[q] == ']') indices.push_back(value);
    }
    return indices;
}

void ExpectReadsAsText(const TTermReads& reads, const std::string& text, const std::string& what) {
    EXPECT_EQ(reads.States, ReferencesInText(text, 'X')) << what << ": " << text;
    EXPECT_EQ(reads.Rates, ReferencesInText(text, 't')) << what << ": " << text;
}

TEST(TermReadsTest, ReadsStatesAndRatesInTextOrder) {
    // Order and repeats are kept (X[12] appears twice), and k[4] is neither a state nor a rate.
    const TTermReads reads = ReadsOfTerm("X[12] * EXP(-t[2]) / (1 + X[3] ^ X[12]) - k[4] * t[0]");
    EXPECT_EQ(reads.States, (std::vector<int>{12, 3, 12}));
    EXPECT_EQ(reads.Rates, (std::vector<int>{2, 0}));
    // Constants, k indices and RANDU add no state reads.
    EXPECT_TRUE(ReadsOfTerm("k[31] * 2.5 + RANDU").States.empty());
}

// Every term of the derived examples (rules, events, compartments, triggered rates) reads
// what its text refers to.
TEST(TermReadsTest, DerivedExamplesReadWhatTheirTermsReferTo) {
    for (const char* example :
         {"EnzymeReaction.krm", "AlgebraicEvent.krm", "TwoLayerCompartment.krm"}) {
        RecordingInteraction ui;
        TConfigurationDataset dataset(ui);
        ASSERT_TRUE(
            ReadDocument(dataset.Scheme, std::string(KR_SOURCE_DIR) + "/examples/" + example, {ui})
                .Ok);
        ASSERT_TRUE(test::Derive(dataset)) << example;
        const TMathematicalModel& model = dataset.Model;
        ASSERT_EQ(model.RightHandSideReads.size(), model.RightHandSides.size()) << example;
        for (size_t i = 0; i < model.RightHandSides.size(); ++i)
            ExpectReadsAsText(model.RightHandSideReads[i], model.RightHandSides[i], example);
        ASSERT_EQ(model.RateReads.size(), model.RateTerms.size()) << example;
        for (size_t j = 0; j < model.RateTerms.size(); ++j) {
            std::string text = model.RateTerms[j];
            // A trigger of "1" leaves the rate text alone; otherwise the trigger and else terms
            // are appended, in that order, before comparing.
            if (model.TriggerTerms[j] != "1")
                text += " " + model.TriggerTerms[j] + " " + model.ElseTerms[j];
            ExpectReadsAsText(model.RateReads[j], text, example);
        }
        for (const TAlgebraicRuleEquationData& rule : dataset.Conditions.AlgebraicRules)
            ExpectReadsAsText(rule.Reads, rule.IPTerm, example);
    }
}

} // namespace
} // namespace kr
