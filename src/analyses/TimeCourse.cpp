/*
 * Runs one time-course calculation. RunTimeCourse checks the settings, derives the model and sizes
 * the calculation data. It then seeds the random generator, builds an interpreter, optionally
 * swaps in compiled functions, and integrates once from the initial values. SeedRandomGenerator,
 * WriteInitialValues and PrepareIntegrator are shared steps that read the derived model and the
 * allocated data, so they only work after DeriveModel and AllocateCalcData. Status, timings and
 * message text are gathered into a TTimeCourseOutcome, whose Ran stays false whenever the command
 * stops before integrating.
 */
#include "analyses/TimeCourse.h"

#include "engine/InterpretedModel.h"
#include "platform/Errors.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "settings/NumericalChecks.h"

#include <chrono>

namespace kr {

void SeedRandomGenerator(TConfigurationDataset& dataset) {
    std::uint32_t seed;
    // A fixed RandSeed repeats the same random sequence on every run. Otherwise the steady clock's
    // tick count, truncated to 32 bits, gives a different sequence each time.
    if (dataset.Numerical.UseRandSeed)
        seed = static_cast<std::uint32_t>(dataset.Numerical.RandSeed);
    else
        seed =
            static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    dataset.Evaluation.Random.SetSeed(seed);
}

void WriteInitialValues(TConfigurationDataset& dataset, int run) {
    const TMathematicalModel& model = dataset.Model;
    for (int i = 0; i < model.ReactantCount; ++i) {
        std::string text = CurrentValue(*model.Variables[i]);
        std::string upper = ToUpperAscii(text);
        double value = 0.0;
        // NAN, INF and -INF, in any letter case, are not parsed and are stored as 0.0. Any other
        // text must parse as a number, or the whole run stops with a ConversionError.
        if (upper != "NAN" && upper != "INF" && upper != "-INF") {
            auto number = ParseNumber(text);
            if (!number)
                throw NumericError(NumericFault::ConversionError,
                                   "'" + text + "' is not a valid floating point value");
            value = *number;
        }
        // Arguments are (run, column, value, row). Variable i goes to column i+1 of row 0, leaving
        // column 0 for time.
        dataset.CalcData.SetCalcValue(run, i + 1, value, 0);
    }
}

void PrepareIntegrator(TConfigurationDataset& dataset, TModelFunctions& functions) {
    TGearMethod& gear = dataset.Gear;
    const TMathematicalModel& model = dataset.Model;
    TCalculationData& data = dataset.CalcData;
    gear.RunState.N = data.StateCount();
    gear.RunState.CompartmentIndex = model.CompartmentIndex;
    gear.RunState.IsAmount = model.IsAmount;
    gear.RunState.HeldAsConcentration = model.HeldAsConcentration;
    gear.RunState.HasCompartments = model.HasCompartments;
    // Only a pointer is kept, so `functions` must stay alive for as long as the integrator runs.
    gear.RunState.Functions = &functions;
    gear.Conditions = &dataset.Conditions;
    gear.Model = &dataset.Model;
    gear.RunState.ParameterValues = model.ParameterValues;
    TIntegratorSettings settings;
    settings.Method = ParseIntegrationMethod(dataset.Numerical.Method);
    settings.Stepping = dataset.Stepping;
    // Initial and minimum step sizes are fixed here; only the maximum step and the convergence
    // tolerance come from the numerical settings.
    settings.H0 = 1e-6;
    settings.HMIN = 1e-12;
    settings.HMAX = dataset.Numerical.MaxStepSize;
    settings.EPS = dataset.Numerical.Convergence;
    gear.ExactOutputTimes = dataset.ExactOutputTimes;
    gear.UseRandSeed = dataset.Numerical.UseRandSeed;
    gear.RandSeed = dataset.Numerical.RandSeed;
    gear.EndTime = data.DataEndTime;
    gear.OutputPoints = data.PlotPoints;
    // The output interval is end time over plot points; for example, 30 / 150 = 0.2. HMAX is then
    // capped at that interval, so no single step spans more than one output point.
    gear.OutputInterval = data.DataEndTime / data.PlotPoints;
    if (gear.OutputInterval < settings.HMAX) settings.HMAX = gear.OutputInterval;
    // Check raises Error for values unusable with this end time, before anything is stored into
    // gear.Settings.
    settings.Check(gear.EndTime);
    gear.Settings = settings;
    // Both draws capture the dataset by reference and share the generator seeded by
    // SeedRandomGenerator, so the dataset must outlive any call to them.
    dataset.Conditions.Uniform = [&dataset] { return dataset.Evaluation.Random.NextUniform(); };
    dataset.Conditions.Normal = [&dataset] { return dataset.Evaluation.Random.NextGaussian(); };
}

// NoResult, and any value outside the listed cases, gives an empty string.
std::string CalculationStatusText(CalcStatusKind status, int errorCode) {
    switch (status) {
    case CalcStatusKind::Completed:
        return "Calculation has completed.";
    case CalcStatusKind::Aborted:
        return "Calculation has been aborted !!";
    case CalcStatusKind::CalculationError:
        return "Calculation error !!" + CalcErrorText(errorCode) + ".";
    case CalcStatusKind::NoResult:
        break;
    }
    return "";
}

std::string CalculationOutcomeText(const TConfigurationDataset& dataset) {
    const TCalculationData& data = dataset.CalcData;
    std::string text = CalculationStatusText(data.CalcStatus, data.CalcErrorCode);
    if (data.CalcStatus != CalcStatusKind::CalculationError) return text;
    // The place of the fault, when the integrator knows it, goes before the final stop.
    text.pop_back();
    const TEvaluationPlace& place = dataset.Gear.ErrorPlace;
    const TMathematicalModel& model = dataset.Model;
    // A reaction index is preferred over a variable index. Each is used only when it falls inside
    // its list; otherwise the text just regains its stop.
    if (place.Rate >= 0 && place.Rate < static_cast<int>(model.Reactions.size()))
        return text + " in [" + model.Reactions[place.Rate]->SymbolName + "].";
    if (place.Variable >= 0 && place.Variable < static_cast<int>(model.VariableNames.size()))
        return text + " in [" + model.VariableNames[place.Variable] + "].";
    return text + ".";
}

TTimeCourseOutcome RunTimeCourse(TConfigurationDataset& dataset,
                                 const TTimeCourseConditions& conditions,
                                 TCompiledModelSource* compiled,
                                 std::function<void(int)> progress) {
    TTimeCourseOutcome outcome;
    TReactionScheme& scheme = dataset.Scheme;
    // A model with parameters still to be estimated is not run.
    if (!scheme.ReactantSymbols().empty() && !scheme.ReactionSymbols().empty() &&
        dataset.CountUnknowns() > 0)
        return outcome;

    // Values no run can use are refused here too, whoever set them.
    try {
        CheckNumericalSettings(dataset.Numerical);
        // The end time is raised to at least 0.001 here and again at SetEndTime, so the check sees
        // the same value the run uses.
        CheckRunLength(std::max(conditions.EndTime, 0.001), dataset.Numerical.MaxStepSize);
    } catch (const Error& e) {
        dataset.UI.error(std::string("\r\n") + e.what() + "\t");
        return outcome;
    }

    dataset.NormalizeCompartments();
    // DeriveModel failing ends the command with Ran still false.
    if (!dataset.DeriveModel()) return outcome;
    dataset.PrepareRunConditions();

    TCalculationData& data = dataset.CalcData;
    data.SetEndTime(std::max(conditions.EndTime, 0.001));
    // Zero or negative plot points become 1, which keeps the output interval division in
    // PrepareIntegrator from dividing by zero.
    data.SetPlotPoints(conditions.PlotPoints <= 0 ? 1 : conditions.PlotPoints);
    SeedRandomGenerator(dataset);
    data.RunCount = 1;
    data.ColumnCount = dataset.Model.ReactantCount + 1;
    data.ColumnNames = dataset.Model.VariableNames;
    data.AllocateCalcData();

    std::unique_ptr<TInterpretedModel> interpreter;
    try {
        interpreter = std::make_unique<TInterpretedModel>(dataset.Model, dataset.Conditions,
                                                          dataset.Evaluation);
    } catch (const Error& e) {
        dataset.UI.error(std::string("\r\nDerivation error.\t\r\n") + e.what() + "\t");
        return outcome;
    }
    std::unique_ptr<TModelFunctions> compiledFunctions;
    // Load may return null; the interpreter is then used directly.
    if (compiled) {
        compiledFunctions = compiled->Load(dataset, *interpreter);
        outcome.Compile = compiled->LastCompile();
    }
    TModelFunctions& functions = compiledFunctions ? *compiledFunctions : *interpreter;

    try {
        PrepareIntegrator(dataset, functions);
    } catch (const Error& e) {
        dataset.UI.error(std::string("\r\n") + e.what() + "\t");
        return outcome;
    }
    // Set after PrepareIntegrator succeeds, so messages during the run go through the dataset's
    // interaction.
    dataset.Conditions.Messages = &dataset.UI;
    dataset.Gear.Progress = std::move(progress);
    data.CalcMode = CalcModeKind::TimeCourse;
    auto start = std::chrono::steady_clock::now();
    int result;
    try {
        WriteInitialValues(dataset, 0);
        // The integer result is later cast to CalcStatusKind, so the integrator's return codes are
        // the enum's values.
        result = dataset.Gear.RunIntegration(data, 0);
        data.CalcErrorCode = dataset.Gear.ErrorCode;
    } catch (const NumericError& e) {
        // An initial value that is not a number.
        for (int c = 0; c < data.StateCount(); ++c)
            for (int row = 1; row < data.RowCount; ++row)
                data.SetCalcValue(0, c, MissingValue, row);
        // Stored as a calculation error: result 1 is cast to the status below, and the fault's
        // place is reset so the text names no reaction or variable.
        data.CalcErrorCode = e.errorCode();
        dataset.Gear.ErrorPlace = {};
        result = 1;
    }
    // The moved-in progress hook is released so it is not kept after the run.
    dataset.Gear.Progress = {};
    data.CompleteRun(0);
    data.CalcStatus = static_cast<CalcStatusKind>(result);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    data.CalcTime = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    // The same interval as CalcTime, but as unrounded seconds rather than whole milliseconds.
    outcome.CalcSeconds = std::chrono::duration<double>(elapsed).count();
    outcome.Ran = true;
    outcome.Status = data.CalcStatus;
    outcome.CalcTime = data.CalcTime;
    outcome.Text = CalculationOutcomeText(dataset);
    return outcome;
}

} // namespace kr
