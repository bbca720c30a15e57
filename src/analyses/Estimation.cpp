/*
 * Parameter estimation. BuildUnknowns lists the derived model's unknown parameters.
 * AcceptSearchSpace and AcceptInitialGuesses check the table texts and, only when every row
 * passes, store the numbers into those unknowns. RunEstimation then sets up the calculation data
 * and runs the modified Powell search, the genetic algorithm (hybrid or not) or the finishing of
 * joined trials through a shared fitness evaluator. It records the estimate, the outcome code and
 * the time taken, and EstimationOutcomeText turns that code into the message shown.
 */
#include "analyses/Estimation.h"

#include "analyses/GeneticAlgorithm.h"
#include "analyses/ModifiedPowell.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

#include <chrono>

namespace kr {

namespace {

// A global parameter of that name wins first. Otherwise "R1:k2" is looked up as local k2 of the
// reaction with symbol R1, and a bare "R1" gives that reaction's first local parameter. Reactions
// without local parameters are skipped.
const TKineticVariable* FindParameter(const TReactionScheme& scheme, const std::string& name) {
    for (const TKineticVariable& global : scheme.GlobalParameters)
        if (global.Name == name) return &global;
    size_t colon = name.find(':');
    std::string symbol = name.substr(0, colon);
    for (TReaction* reaction : scheme.ReactionSymbols()) {
        if (reaction->SymbolName != symbol || reaction->LocalParameters.empty()) continue;
        if (colon == std::string::npos) return &reaction->LocalParameters[0];
        for (const TKineticVariable& local : reaction->LocalParameters)
            if (local.Name == name.substr(colon + 1)) return &local;
    }
    return nullptr;
}

double CellNumber(const std::string& text) {
    return ParseNumber(text).value_or(-1e300);
}

} // namespace

std::string FitnessText(double fitness, int exponentDigits) {
    std::string text = FormatGeneral(fitness, 8);
    // Without an 'E' the text is returned as it is.
    size_t e = text.find('E');
    if (e == std::string::npos) return text;
    // Pads the exponent with zeros, after any sign, up to exponentDigits. For example,
    // "1.2345678E-5" with 3 digits becomes "1.2345678E-005".
    size_t digits = e + 1 + (text[e + 1] == '-' || text[e + 1] == '+' ? 1 : 0);
    while (static_cast<int>(text.size() - digits) < exponentDigits)
        text.insert(digits, "0");
    return text;
}

std::vector<TUnknownKineticVariable> BuildUnknowns(const TConfigurationDataset& dataset) {
    const TMathematicalModel& model = dataset.Model;
    std::vector<TUnknownKineticVariable> unknowns;
    // next walks the unknown names in step with the MissingValue slots. Slots beyond the last name
    // are ignored.
    size_t next = 0;
    // The derivation marks each unknown by MissingValue, in the order of its names.
    for (size_t index = 0; index < model.ParameterValues.size(); ++index) {
        if (model.ParameterValues[index] != MissingValue || next >= model.UnknownParameters.size())
            continue;
        TUnknownKineticVariable u;
        u.Name = model.UnknownParameters[next++];
        u.ParameterIndex = static_cast<int>(index);
        // When no scheme parameter matches, AllowMinusQuantity keeps its default.
        if (const TKineticVariable* p = FindParameter(dataset.Scheme, u.Name))
            u.AllowMinusQuantity = p->AllowMinusQuantity;
        unknowns.push_back(u);
    }
    return unknowns;
}

TConditionCheck AcceptSearchSpace(const std::vector<TBoundsTexts>& rows,
                                  std::vector<TUnknownKineticVariable>& unknowns) {
    using Field = TConditionCheck::Field;
    // Every row is checked before anything is stored, so a failure leaves the unknowns unchanged.
    // Rows missing from the table count as empty text and fail the parse.
    for (size_t r = 0; r < unknowns.size(); ++r) {
        const TUnknownKineticVariable& u = unknowns[r];
        const int row = static_cast<int>(r);
        auto minText = r < rows.size() ? rows[r].Minimum : std::string();
        auto maxText = r < rows.size() ? rows[r].Maximum : std::string();
        double minimum = CellNumber(minText), maximum = CellNumber(maxText);
        // Checks go in order: minimum parse and sign, minimum zero, maximum parse and sign,
        // maximum zero, then ordering. For example, minimum 5 with maximum 5 fails on the Maximum
        // field, and a negative minimum passes only when AllowMinusQuantity is set.
        if (!ParseNumber(minText) || (minimum < 0 && !u.AllowMinusQuantity))
            return {"\r\nMinimum range of " + u.Name + " is an invalid value !!" + "\t", row,
                    Field::Minimum};
        if (minimum == 0) return {"\r\nMinimum range can not set 0 !!\t", row, Field::Minimum};
        if (!ParseNumber(maxText) || (maximum < 0 && !u.AllowMinusQuantity))
            return {"\r\nMaximum range of " + u.Name + " is an invalid value !!" + "\t", row,
                    Field::Maximum};
        if (maximum == 0) return {"\r\nMaximum range can not set 0 !!\t", row, Field::Maximum};
        if (!(minimum < maximum))
            return {"\r\n" + u.Name + " of maximum range must be larger than minimum one !!" + "\t",
                    row, Field::Maximum};
    }
    for (size_t r = 0; r < unknowns.size(); ++r) {
        // Indexing rows[r] is in range here, because the check loop has already rejected any
        // unknown without a row.
        unknowns[r].Minimum = CellNumber(rows[r].Minimum);
        unknowns[r].Maximum = CellNumber(rows[r].Maximum);
    }
    return {};
}

TConditionCheck AcceptInitialGuesses(const std::vector<std::string>& rows,
                                     std::vector<TUnknownKineticVariable>& unknowns) {
    for (size_t r = 0; r < unknowns.size(); ++r) {
        const std::string text = r < rows.size() ? rows[r] : std::string();
        // The same rules as the search space apply: a value must parse, may be negative only when
        // allowed, and must not be zero. Storing happens only after every row passes.
        double value = CellNumber(text);
        if (!ParseNumber(text) || (value < 0 && !unknowns[r].AllowMinusQuantity))
            return {"\r\nInitial Guess of " + unknowns[r].Name + " is an incorrect value !!" + "\t",
                    static_cast<int>(r), TConditionCheck::Field::Value};
        if (value == 0)
            return {"\r\nInitial Guess can not set 0 !!\t", static_cast<int>(r),
                    TConditionCheck::Field::Value};
    }
    for (size_t r = 0; r < unknowns.size(); ++r)
        unknowns[r].Value = CellNumber(rows[r]);
    return {};
}

void RunEstimation(TConfigurationDataset& dataset, TOptConditions& c,
                   std::vector<std::unique_ptr<TModelRun>>& workers,
                   const TEstimationRunOptions& options) {
    TCalculationData& data = dataset.CalcData;
    // One run per experimental sheet. Row 0 of each run is seeded with the first experimental
    // value of every column.
    const int sheets = static_cast<int>(c.ExpValues.size());
    data.RunCount = sheets;
    data.ColumnCount = dataset.Model.ReactantCount + 1;
    data.ColumnNames = dataset.Model.VariableNames;
    data.AllocateCalcData();
    for (int s = 0; s < sheets; ++s)
        for (int col = 0; col < data.ColumnCount; ++col)
            data.SetCalcValue(s, col, c.ExpValues[s][col][0], 0);
    const int n = c.UnknownCount();
    c.EstimatedValues.assign(n, 0.0);
    c.StandardDeviations.assign(n, 0.0);
    data.CalcMode = CalcModeKind::Estimation;
    c.Log = TOptLog();

    TEstimationReport silent;
    // A null Report is replaced by a local one that nothing reads.
    TEstimationReport& report = options.Report ? *options.Report : silent;
    TFitnessEvaluator fitness(dataset, c, workers, options.Abort);
    fitness.Progress = options.Progress;
    TRandomGenerator random(options.Seed);
    TEstimationContext context{c, fitness, random, report};
    std::vector<double> best;
    double bestFitness = MissingValue;
    const auto start = std::chrono::steady_clock::now();
    bool failed = false;
    try {
        // Joined trials are finished from what was gathered instead of running a new search.
        if (options.JoinTrials) {
            FinishTrials(context);
        } else if (c.EstimationMethod == EstimationMethodKind::ModifiedPowell) {
            TModifiedPowell powell(context, false);
            powell.Run(best, bestFitness);
            // The calculation data show the time courses of the estimate.
            fitness.Evaluate(c.EstimatedValues, true);
        } else {
            TGeneticAlgorithm ga(context, c.EstimationMethod == EstimationMethodKind::Hybrid);
            ga.Run(best, bestFitness);
        }
    } catch (const AbortError&) {
        failed = true;
        c.EstimationOutcome = 3;
        // What was found before the abort is kept.
        if (bestFitness != MissingValue && best.size() == static_cast<size_t>(n)) {
            c.EstimatedValues = best;
            c.FinalFitness = bestFitness;
            c.StandardDeviations.assign(n, MissingValue);
        } else {
            c.EstimatedValues.assign(n, MissingValue);
            c.StandardDeviations.assign(n, MissingValue);
            c.FinalFitness = MissingValue;
        }
    } catch (const Error&) {
        failed = true;
        c.EstimationOutcome = 2;
        c.EstimatedValues.assign(n, MissingValue);
        c.StandardDeviations.assign(n, MissingValue);
        c.FinalFitness = MissingValue;
    }
    // On failure, every row from 1 on is blanked in the state columns, while row 0, the
    // experimental starting values, is kept.
    if (failed) {
        for (int s = 0; s < data.RunCount; ++s)
            for (int col = 0; col < data.StateCount(); ++col)
                for (int row = 1; row < data.RowCount; ++row)
                    data.SetCalcValue(s, col, MissingValue, row);
        data.CalcStatus =
            c.EstimationOutcome == 3 ? CalcStatusKind::Aborted : CalcStatusKind::CalculationError;
    } else {
        data.CalcStatus = CalcStatusKind::Completed;
    }
    // Elapsed milliseconds, measured for failed runs as well.
    data.CalcTime =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
}

std::string EstimationOutcomeText(const TOptConditions& c) {
    // Outcomes 0 and 1 both read as completed. A multi-trial search other than Powell with outcome
    // 0 adds successes over trials, for example "(3 / 5)". Code 2 is a calculation error, and any
    // other code reads as aborted.
    switch (c.EstimationOutcome) {
    case 0:
        if (c.EstimationMethod != EstimationMethodKind::ModifiedPowell && c.TrialCount > 1)
            return "Estimation has completed (" + std::to_string(c.SuccessCount) + " / " +
                   std::to_string(c.TrialCount) + ").";
        return "Estimation has completed.";
    case 1:
        return "Estimation has completed.";
    case 2:
        return "Calculation error !!";
    default:
        return "Estimation has been aborted !!";
    }
}

} // namespace kr
