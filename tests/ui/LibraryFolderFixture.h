#pragma once

// Libraries in a private folder for the dialog tests: the standard symbols of the source tree
// and empty reaction step, algebraic equation and event libraries.

#include "document/DetachSymbols.h"
#include "document/Libraries.h"
#include "model/ReactionScheme.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kr::test {

// Time stamps that neither change nor wait.
class TFixedTimeStamps : public TTimeStampSource {
public:
    std::string Now() override { return "2024-01-02 03:04:05"; }
    void Wait() override {}
};

class TLibraryFolderTest : public ::testing::Test {
protected:
    explicit TLibraryFolderTest(const std::string& prefix) : temp(::testing::TempDir(), prefix) {
        RecordingInteraction startUp;
        libraries.LoadStandardSymbols(
            std::filesystem::path(KR_SOURCE_DIR) / "resources" / "StandardSymbols.krm", startUp);
        libraries.LoadLibraries({temp.path() / "ReactionStepLibrary.krm",
                                 temp.path() / "AlgebraicEquationLibrary.krm",
                                 temp.path() / "EventLibrary.krm"},
                                temp.path() / "none.rtl", startUp);
    }

    TPrivateFolder temp;
    TLibraries libraries;
    TReactionScheme scheme;
    RecordingInteraction ui;
    TFixedTimeStamps stamps;
};

} // namespace kr::test
