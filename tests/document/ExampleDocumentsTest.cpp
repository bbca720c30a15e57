/*
 * Checks each of three example documents two ways: the scheme built in code must write exactly the
 * committed file, and reading that file then writing it again must give the same bytes. Each
 * ExampleCase pairs a file name with a builder that fills an empty TReactionScheme. The
 * parameterised suite runs both tests once per case and names each run after the file name cut at
 * its first dot.
 */
#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kr::test {
namespace {

struct ExampleCase {
    const char* file;
    // Builder called once on a freshly constructed scheme before the scheme is stored as text.
    void (*build)(TReactionScheme&);
};

class ExampleDocumentTest : public testing::TestWithParam<ExampleCase> {};

// The examples are written by this program; KR_WRITE_EXAMPLES=1 writes them afresh.
TEST_P(ExampleDocumentTest, WriterProducesTheCommittedExample) {
    TReactionScheme scheme;
    GetParam().build(scheme);
    std::string text = Stored(scheme);
    // getenv is non-null for any value, so setting the variable at all rewrites the file first and
    // the comparison below then checks the freshly written text.
    if (std::getenv("KR_WRITE_EXAMPLES")) WriteText(ExamplePath(GetParam().file), text);
    EXPECT_EQ(ReadText(ExamplePath(GetParam().file)), text);
}

TEST_P(ExampleDocumentTest, ReadingAndWritingAgainReproducesTheBytes) {
    TReactionScheme scheme;
    RecordingInteraction ui;
    TDocumentReadResult result = ReadDocument(scheme, ExamplePath(GetParam().file), {ui});
    ASSERT_TRUE(result.Ok) << result.Cause;
    EXPECT_TRUE(ui.errors.empty());
    // Reading must return the default numerical settings, and they are passed back to Stored so
    // the rewritten text can match the file byte for byte.
    EXPECT_EQ(result.Numerical, DocumentDefaultNumericalSettings());
    EXPECT_EQ(Stored(scheme, result.Numerical), ReadText(ExamplePath(GetParam().file)));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleDocumentTest,
                         testing::Values(ExampleCase{"EnzymeReaction.krm", BuildEnzymeReaction},
                                         ExampleCase{"TwoLayerCompartment.krm",
                                                     BuildTwoLayerCompartment},
                                         ExampleCase{"AlgebraicEvent.krm", BuildAlgebraicEvent}),
                         [](const auto& info) {
                             // For example "EnzymeReaction.krm" gives EnzymeReaction; a name
                             // without a dot stays whole, since find returns npos and substr then
                             // keeps everything.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
} // namespace kr::test
