// Deeply nested and very long texts must parse without recursion limits and in
// linear time, or fail with "syntax error"; never overflow the stack.
#include "expression/CTranslator.h"
#include "expression/Interpreter.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace kr {
namespace {

std::string Repeat(const std::string& piece, size_t count, std::string text = "") {
    text.reserve(text.size() + piece.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

void ExpectSyntaxError(const std::string& text) {
    TEvaluationContext context;
    try {
        EvaluateIPTerm(text, context);
        ADD_FAILURE() << "accepted";
    } catch (const NumericError&) {
        ADD_FAILURE() << "numeric fault instead of syntax error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "syntax error");
    }
    EXPECT_THROW(TranslateIPTermToC(text), Error);
}

TEST(LargeInput, DeepNestingIsEvaluatedAndTranslated) {
    TEvaluationContext context;
    const size_t depth = 10000;
    const std::string parentheses = Repeat("(", depth) + "2" + Repeat(")", depth);
    EXPECT_EQ(EvaluateIPTerm(parentheses, context), 2.0);
    EXPECT_EQ(TranslateIPTermToC(parentheses), parentheses);

    const std::string signs = Repeat("-(", depth) + "3" + Repeat(")", depth);
    EXPECT_EQ(EvaluateIPTerm(signs, context), 3.0);
    const std::string functions = Repeat("ABS(", depth) + "-1" + Repeat(")", depth);
    EXPECT_EQ(EvaluateIPTerm(functions, context), 1.0);
    EXPECT_EQ(EvaluateIPTerm(Repeat("NOT ", depth + 1) + "0", context), 1.0);
}

TEST(LargeInput, MegabyteExpressionsCompleteInLinearTime) {
    TEvaluationContext context;
    const size_t terms = 500000; // "+1" twice a term: about 1 MB
    const std::string sum = Repeat("+1", terms, "1");
    EXPECT_EQ(EvaluateIPTerm(sum, context), static_cast<double>(terms + 1));
    EXPECT_EQ(TranslateIPTermToC(sum), "(double)" + sum); // 1+1 would be an int sum in C

    // Right-associative chains nest as deep as they are long.
    const std::string tower = Repeat("^1", terms, "1");
    EXPECT_EQ(EvaluateIPTerm(tower, context), 1.0);
    EXPECT_EQ(TranslateIPTermToC(tower).size(), 1 + terms * 7);

    const std::string names = Repeat("+b1", terms / 2, "a") + Repeat("-x", terms / 2);
    EXPECT_EQ(CheckExpression(names, context).UsedNames.size(), 3u);

    const std::string digits = Repeat("0", 1000000, "1");
    ExpectSyntaxError(digits); // 1E1000000 cannot be converted
}

TEST(LargeInput, MalformedHugeTextsAreSyntaxErrors) {
    ExpectSyntaxError(Repeat("(", 1000000));
    ExpectSyntaxError(Repeat(")", 1000000));
    ExpectSyntaxError(Repeat("(", 10000) + "1" + Repeat(")", 9999));
    ExpectSyntaxError(Repeat("1+", 500000));
    ExpectSyntaxError(Repeat("-", 1000000));
    ExpectSyntaxError(Repeat("\x01", 1000000));
}

} // namespace
} // namespace kr
