#include "expression/CTranslator.h"
#include "expression/CompiledTerm.h"
#include "expression/Interpreter.h"
#include "expression/Operations.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kr {
namespace {

// The C text of a row with each '%' replaced by the next operand.
std::string Filled(std::string_view cText, std::initializer_list<std::string_view> operands) {
    std::string out;
    auto next = operands.begin();
    for (char c : cText) {
        if (c == '%')
            out += *next++;
        else
            out += c;
    }
    return out;
}

// Every row reaches every layer through its spellings alone: the lexer and parser find
// it, the compiled form carries its opcode, the interpreter computes its evaluation and
// the C translation writes its C text.
TEST(OperationTable, EveryRowReachesEveryLayer) {
    for (const TOperationInfo& info : Operations) {
        ForEachSpelling(info, [&](std::string_view spelling) {
            const std::string s(spelling);
            SCOPED_TRACE(s);
            std::string term, c;
            double expected = 0.0;
            switch (info.Mode) {
            case TOperationMode::Binary:
                term = "X[1] " + s + " X[2]";
                c = Filled(info.CText, {"X[1]", "X[2]"});
                expected = info.Evaluate.Binary(2.0, 3.0);
                break;
            case TOperationMode::Prefix:
                term = s + " X[0]";
                c = Filled(info.CText, {"X[0]"});
                expected = info.Evaluate.Unary(0.25);
                break;
            case TOperationMode::Function:
                term = s + "(X[0])";
                c = Filled(info.CText, {"X[0]"});
                expected = info.Evaluate.Unary(0.25);
                break;
            }
            TEvaluationContext context = test::SampleContext(); // X[0] = 0.25, X[1..2] = 2, 3
            EXPECT_EQ(EvaluateIPTerm(term, context), test::ThroughText(expected));
            EXPECT_EQ(TranslateIPTermToC(term), c);
            const TCompiledTerm compiled = Compile(term);
            if (info.Code != TOpCode::Plus) { // the identity leaves no instruction
                EXPECT_EQ(compiled.Code().back().Code, info.Code);
            }
        });
    }
}

} // namespace
} // namespace kr
