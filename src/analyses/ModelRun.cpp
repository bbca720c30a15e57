/*
 * Builds one worker's private copy of a derived model and drives single integrations with it. The
 * constructor copies the numerical settings, model and run conditions into a dataset the worker
 * owns. It then builds an interpreter over that dataset and, when a compiled source is given,
 * loads compiled functions, which Run prefers. Run resets the calculation data to one run, writes
 * the start row and the parameters, routes abort and progress through the integrator's progress
 * callback, integrates, adds the Gear counters to the worker's totals and clears the per-run
 * hooks. MakeModelRuns builds the workers one after another.
 */
#include "analyses/ModelRun.h"

#include "engine/GearIntegrator.h"
#include "engine/InterpretedModel.h"
#include "platform/Errors.h"

namespace kr {

TModelRun::TModelRun(const TConfigurationDataset& source, TCompiledModelSource* compiled)
    : dataset_(std::make_unique<TConfigurationDataset>(messages_)) {
    // The worker takes the derived model and run conditions as they are: no copy of the
    // scheme, no second derivation. The model's symbol references are not followed by a run.
    TConfigurationDataset& ds = *dataset_;
    ds.Numerical = source.Numerical;
    ds.ExactOutputTimes = source.ExactOutputTimes;
    ds.Stepping = source.Stepping;
    ds.Model = source.Model;
    ds.Conditions = source.Conditions;
    // The copy starts with no pending events, whatever the source had queued.
    ds.Conditions.PendingEvents.clear();
    // One column per reactant plus the time column, which comes first.
    ds.CalcData.ColumnCount = ds.Model.ReactantCount + 1;
    ds.CalcData.ColumnNames = ds.Model.VariableNames;
    try {
        interpreter_ = std::make_unique<TInterpretedModel>(ds.Model, ds.Conditions, ds.Evaluation);
    } catch (const Error& e) {
        // Parse errors of the interpreter are raised again with a prefix, so the caller learns
        // that the derived model failed.
        throw Error(std::string("The derived model cannot be run: ") + e.what());
    }
    // The compiled source is used only here, after the interpreter exists, because Load takes it;
    // without compiled functions Run uses the interpreter.
    if (compiled) compiled_ = compiled->Load(ds, *interpreter_);
    // The copied conditions would otherwise still point at the source's messages; they go to this
    // worker's own UI.
    ds.Conditions.Messages = &ds.UI;
}

TModelRun::~TModelRun() = default;

int TModelRun::Run(const std::vector<double>& initialRow,
                   const std::vector<std::pair<int, double>>& parameters, double endTime,
                   int plotPoints, double* timeBudget) {
    TConfigurationDataset& ds = *dataset_;
    TCalculationData& data = ds.CalcData;
    // Each Run reallocates the data as a single run, so the previous run's rows are overwritten.
    data.RunCount = 1;
    data.SetEndTime(endTime);
    data.SetPlotPoints(plotPoints);
    data.AllocateCalcData();
    // Only as many values are copied as both the row and the state columns have; a short row
    // leaves the remaining columns as allocated.
    for (int c = 0; c < data.StateCount() && c < static_cast<int>(initialRow.size()); ++c)
        data.SetCalcValue(0, c, initialRow[c], 0);
    SeedRandomGenerator(ds);
    TModelFunctions& functions = compiled_ ? *compiled_ : *interpreter_;
    PrepareIntegrator(ds, functions);
    TGearMethod& gear = ds.Gear;
    // Parameters are written after PrepareIntegrator, into the run state it has prepared; an index
    // outside ParameterValues is skipped without notice.
    for (const auto& [index, value] : parameters)
        if (index >= 0 && index < static_cast<int>(gear.RunState.ParameterValues.size()))
            gear.RunState.ParameterValues[index] = value;
    gear.TimeBudget = timeBudget;
    std::atomic<bool>* abort = AbortFlag;
    const std::function<void(int)>& progress = Progress;
    // Abort works through progress: the first progress report after the flag is raised throws
    // AbortError out of the integration.
    gear.Progress = [abort, &progress](int percent) {
        if (abort && abort->load(std::memory_order_relaxed))
            throw AbortError("Calculation was aborted !!");
        if (progress) progress(percent);
    };
    int result = gear.RunIntegration(data, 0);
    // Only the Gear integrator reports work, so the fixed-step methods leave work_ unchanged.
    if (const auto* method = dynamic_cast<const TGearIntegrator*>(gear.Method())) {
        const TGearIntegrator::Counts& counts = method->Work();
        work_.Steps += counts.steps;
        work_.Evaluations += counts.evaluations;
        work_.Jacobians += counts.jacobians;
    }
    // The hooks are cleared so that this run's callback and budget pointer are not used by a later
    // run.
    gear.Progress = {};
    gear.TimeBudget = nullptr;
    data.CalcErrorCode = gear.ErrorCode;
    // A calculation error while the abort flag is raised is reported as aborted (2).
    if (result == 1 && AbortFlag && AbortFlag->load()) result = 2;
    return result;
}

int TModelRun::ErrorCode() const {
    return dataset_->Gear.ErrorCode;
}
int TModelRun::TimeOuts() const {
    return dataset_->Gear.TimeOuts;
}
int TModelRun::CheckModelFailures() const {
    return dataset_->Gear.CheckModelFailures;
}

std::vector<std::unique_ptr<TModelRun>> MakeModelRuns(const TConfigurationDataset& source,
                                                      int count,
                                                      const TCompiledSourceFactory& compiled) {
    std::vector<std::unique_ptr<TModelRun>> runs;
    // At least one worker is made, even for a count of 0 or less.
    for (int w = 0; w < std::max(count, 1); ++w) {
        // The source is released at the end of the iteration; the worker uses it only during its
        // constructor.
        std::unique_ptr<TCompiledModelSource> src = compiled ? compiled(w) : nullptr;
        runs.push_back(std::make_unique<TModelRun>(source, src.get()));
    }
    return runs;
}

} // namespace kr
