#pragma once

#include "exchange/SBMLComponents.h"
#include "exchange/SBMLInformation.h"
#include "model/ReactionScheme.h"

#include <filesystem>
#include <string>

namespace kr {

class TRandomGenerator;

struct TSBMLImportResult {
    bool Ok = false;
    SBMLParameterMode Mode = SBMLParameterMode::Incorporate; // of the last attempt
    std::string ModelName;
    std::string ShortError; // of the last attempt when none succeeded
    // "WinKINO-RAX - " + file name + " (" + model name + ")" after a successful import.
    std::string Caption;
};

// The import driver: reads the document and builds the scheme with each parameter mode
// from `start` up to "AllParameters" and keeps the first that succeeds. `scheme` is reset and
// receives one layer "Layer 1" with the imported symbols, or stays empty when no mode
// succeeds. `information` holds the lines of the last attempt.
TSBMLImportResult ImportSBML(const std::filesystem::path& path, SBMLParameterMode start,
                             TReactionScheme& scheme, TSBMLInformation& information,
                             TRandomGenerator& random);

// The message box text of a failed import: its short error and the reason (the last red
// line of the information window), ending with SBMLSchemeKeptText().
std::string SBMLImportFailureMessage(const TSBMLImportResult& result,
                                     const TSBMLInformation& information);
// The closing line of that message, which tells the desktop user that the open scheme stays;
// front ends without an open scheme leave it out.
const std::string& SBMLSchemeKeptText();

// The same for a document held in memory; `fileName` stands for the file in texts.
TSBMLImportResult ImportSBMLText(const std::string& text, const std::string& fileName,
                                 SBMLParameterMode start, TReactionScheme& scheme,
                                 TSBMLInformation& information, TRandomGenerator& random);

} // namespace kr
