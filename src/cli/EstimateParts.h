#pragma once

#include "cli/Commands.h"
#include "engine/ConfigurationDataset.h"

#include <optional>
#include <string>
#include <vector>

namespace kr::cli {

// The trials of an estimation made in parts (`estimate --part K/N`), joined by `merge`
// into the table one estimation with every trial gives.
struct TEstimatePart {
    int K = 1, N = 1;
    int FirstTrial = 0, EndTrial = 0, TrialCount = 0; // trials [FirstTrial, EndTrial), 0-based
    // What makes parts belong to one estimation: the digests of the document and the data
    // files, and the command without its part, output, worker and quiet options.
    std::string Identity;
    Arguments Command;
    std::vector<std::string> Names; // the estimated parameters, in table order
    std::vector<std::vector<double>> Elites;
    std::vector<bool> Success;
    // What the trials cost: model runs, failed evaluations and calculation time; a merge
    // reports their sums.
    long long Runs = 0, Failures = 0;
    double Seconds = 0.0;
};

// The identity line's text of an estimation: digests of `document` and `data`, the mode
// its numbers depend on (NumbersMode) and the command.
std::string EstimateIdentity(const std::string& document, const std::vector<std::string>& data,
                             const std::string& mode, const Arguments& command);

// What parts of one estimation share, from an identity line's text: the digests, the mode
// and the options that change the numbers, sorted by name, without the document and data
// paths (their digests stand for them) and without the options of the part, its output,
// workers, progress and compile time limit. Parts made with other folders, copies of the files
// or another order of the options agree on it. Without `withMode` the mode is left out
// (and --compile and --interpret, which an identity of a part written before the mode was
// recorded keeps among its options otherwise).
std::string EstimateIdentityKey(const std::string& identity, bool withMode = true);

// What the numbers of a derived model depend on besides its inputs: "any" when compiled
// and interpreted runs give the same numbers (the model draws no random numbers), else
// "compiled" or "interpreted", as the run goes.
std::string NumbersMode(const TConfigurationDataset& dataset, bool compiled);

// The part file: a line with the slice and identity, "trial,success,NAMES", one line per
// trial, and an end line that counts the trials (so that a cut-off part is seen).
std::string EstimatePartText(const TEstimatePart& part);
bool IsEstimatePart(const std::string& text);

// Checks that `texts` (the files `names`) are every part of one estimation, each once and
// whole, and joins their trials in trial order. Sets `error` (naming the part) when not.
std::optional<TEstimatePart> JoinEstimateParts(const std::vector<std::string>& names,
                                               const std::vector<std::string>& texts,
                                               std::string& error);

// The estimate command on the joined trials of its parts (merge): the table goes to
// `output` ("" or "-": standard output). Returns the exit code.
int JoinedEstimate(const TEstimatePart& joined, const std::string& output);

} // namespace kr::cli
