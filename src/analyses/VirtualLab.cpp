/*
 * Runs the interactive Virtual Lab on top of the time-course helpers. Prepare derives the model
 * and fills row 0. Run hooks WaitForTick and OutputUpdate into the integrator and blocks in its
 * interactive loop. Finish reads the CSV written at each output back into the calculation data, so
 * the calls go Prepare, Run, Finish. Pause, Restart, Abort and SetBreakPoints come from other
 * threads. They meet the run thread through atomics, a mutex guarding the next break point and the
 * perturbation list, and one condition variable that wakes both the tick wait and a pause.
 */
#include "analyses/VirtualLab.h"

#include "engine/InterpretedModel.h"
#include "expression/Interpreter.h"
#include "model/Symbol.h"
#include "platform/Errors.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "settings/NumericalChecks.h"

#include <cmath>
#include <sstream>
#include <thread>

namespace kr {

namespace {

// Shared by the AbortError thrown from an output and by ErrorText, so both report an abort with
// the same words.
constexpr const char* AbortText = "Calculation has been aborted !!";

// The cause of a failed run as the Virtual Lab lists it.
std::string VirtualLabErrorText(int code) {
    // Codes 0 to 6, 8 and 9 have their own text; 7 and every other code fall to the default
    // message.
    switch (code) {
    case 0:
        return "Floating-point divide-by-zero errors";
    case 1:
        return "Integer divide-by-zero errors";
    case 2:
        return "Floating-point register overflows";
    case 3:
        return "Too small to be represented with a floating-point variable";
    case 4:
        return "Undefined floating-point operations such as 0/0";
    case 5:
        return "Out of range parameters in mathematical functions";
    case 6:
        return "Mathematical error";
    case 8:
        return "Out of range values";
    case 9:
        return "Stability check errors";
    default:
        return "The calculation cannot be unconvergenced";
    }
}

} // namespace

// Zero and negative entries are empty slots, and a break point must be strictly later than `time`.
// For example, {5, 0, 2, 9, 0} at time 2 gives 5.
std::optional<double> NextBreakPoint(const TVLConditions& conditions, double time) {
    std::optional<double> next;
    for (double b : conditions.BreakPoints)
        if (b > 0.0 && b > time && (!next || b < *next)) next = b;
    return next;
}

std::string NextBreakPointText(double time) {
    return "Next break point: " + FormatGeneral(time, 5);
}

TVirtualLab::TVirtualLab(TConfigurationDataset& dataset, TVLConditions& conditions,
                         std::filesystem::path folder, TCompiledModelSource* compiled)
    : dataset_(dataset), conditions_(conditions), folder_(std::move(folder)), compiled_(compiled) {}

// The integrator's callbacks capture `this`; clearing them keeps a later run from calling into a
// destroyed lab.
TVirtualLab::~TVirtualLab() {
    dataset_.Gear.WaitForTick = {};
    dataset_.Gear.Output = {};
}

bool TVirtualLab::Prepare() {
    TConfigurationDataset& ds = dataset_;
    TCalculationData& data = ds.CalcData;
    try {
        CheckNumericalSettings(ds.Numerical);
    } catch (const Error& e) {
        ds.UI.error(std::string("\r\n") + e.what() + "\t");
        return false;
    }
    ds.NormalizeCompartments();
    if (!ds.DeriveModel()) return false;
    ds.PrepareRunConditions();
    // The previous end time and plot points are saved before being overwritten, so the caller can
    // restore them after the lab.
    SavedEndTime = data.EndTime;
    SavedPlotPoints = data.PlotPoints;
    // 30 time units over 150 points makes PrepareIntegrator choose an output interval of 0.2.
    data.SetEndTime(VLEndTime);
    data.SetPlotPoints(VLPlotPoints);
    SeedRandomGenerator(ds);
    data.RunCount = 1;
    data.ColumnCount = ds.Model.ReactantCount + 1;
    data.ColumnNames = ds.Model.VariableNames;
    data.AllocateCalcData();
    try {
        interpreter_ = std::make_unique<TInterpretedModel>(ds.Model, ds.Conditions, ds.Evaluation);
        if (compiled_) compiledFunctions_ = compiled_->Load(ds, *interpreter_);
        WriteInitialValues(ds, 0);
        PrepareIntegrator(ds, compiledFunctions_ ? *compiledFunctions_ : *interpreter_);
        ds.Conditions.Messages = &ds.UI;
        // Runs after PrepareIntegrator because it uses the integrator's settings and functions;
        // row 0 is copied only after it.
        ds.Gear.InitializeRun(data, 0);
    } catch (const Error& e) {
        ds.UI.error(std::string("\r\n") + e.what() + "\t");
        return false;
    }
    data.CalcMode = CalcModeKind::VirtualLab;
    data.CalcStatus = CalcStatusKind::NoResult;
    initialRow_.assign(data.StateCount(), 0.0);
    for (int c = 0; c < data.StateCount(); ++c)
        initialRow_[c] = data.GetCalcValue(0, c, 0);
    {
        // Under the lock, because SetBreakPoints may change the break point from another thread at
        // any time.
        std::lock_guard lock(mutex_);
        nextBreakPoint_ = NextBreakPoint(conditions_, 0.0);
        // With a break point pending, the run is not paced and its outputs are hidden until the
        // break point is reached.
        breakPointMode_ = nextBreakPoint_.has_value();
    }
    pause_ = abort_ = false;
    currentTime_ = 0.0;
    axisEnd_ = data.DataEndTime;
    phase_ = Phase::Ready;
    return true;
}

std::optional<double> TVirtualLab::PendingBreakPoint() const {
    std::lock_guard lock(mutex_);
    return nextBreakPoint_;
}

void TVirtualLab::Rearm() {
    // One output interval of wall time: 0.2 × 1000 × 1 s per unit = 200 ms, stored as 200000 µs.
    // With SecondsPerTimeUnit 0 the deadline is now, so the wait returns at once.
    const double ms = dataset_.Gear.OutputInterval * 1000.0 * SecondsPerTimeUnit;
    tickDue_ = std::chrono::steady_clock::now() +
               std::chrono::microseconds(static_cast<long long>(std::lround(ms * 1000.0)));
}

void TVirtualLab::WaitForTick() {
    // A pending break point lets the run go as fast as it can.
    if (breakPointMode_) return;
    std::unique_lock lock(mutex_);
    // Only an abort ends the wait early. A notify from Restart re-checks the predicate and goes
    // back to waiting until the deadline.
    wake_.wait_until(lock, tickDue_, [this] { return abort_.load(); });
}

int TVirtualLab::Run() {
    TConfigurationDataset& ds = dataset_;
    TCalculationData& data = ds.CalcData;
    TGearMethod& gear = ds.Gear;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // Closing and clearing lets a stream left open or failed by an earlier run open the file
    // afresh.
    csv_.close();
    csv_.clear();
    csv_.open(CsvPath(), std::ios::out | std::ios::trunc | std::ios::binary);
    lines_ = 0;
    lastOutputTime_ = 0.0;
    fileFailed_ = !csv_.is_open();
    phase_ = Phase::Running;
    // Without its file the run never starts and reports 2, the Aborted status.
    if (fileFailed_) {
        phase_ = Phase::Ended;
        data.CalcStatus = CalcStatusKind::Aborted;
        return 2;
    }
    gear.EndTime = VLEndTime;
    // These callbacks capture `this`; they are cleared right after the run and again in the
    // destructor.
    gear.WaitForTick = [this] { WaitForTick(); };
    gear.Output = [this](const std::vector<double>& conc) { OutputUpdate(conc); };
    Rearm();
    const auto start = std::chrono::steady_clock::now();
    int result = gear.RunInteractive(data, 0);
    gear.WaitForTick = {};
    gear.Output = {};
    data.CalcErrorCode = gear.ErrorCode;
    if (result == 0) result = 1; // the interactive run ends only by a stop
    // A user abort overrides whatever the integrator returned, so the status becomes Aborted.
    if (abort_) result = 2;
    data.CalcStatus = static_cast<CalcStatusKind>(result);
    data.CalcTime =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
    csv_.flush();
    pause_ = false;
    breakPointMode_ = false;
    phase_ = Phase::Ended;
    return result;
}

void TVirtualLab::OutputUpdate(const std::vector<double>& conc) {
    // Element 0 of the state is the time.
    const double t = conc.empty() ? 0.0 : conc[0];
    currentTime_ = t;
    TVLOutput out;
    out.Time = t;
    out.Values = conc;
    {
        std::lock_guard lock(mutex_);
        // The 1e-9 tolerance lets an output that lands a rounding error short of the break point
        // still stop there. The break point is consumed so it fires once.
        if (breakPointMode_ && nextBreakPoint_ && t >= *nextBreakPoint_ - 1e-9) {
            pause_ = true;
            nextBreakPoint_.reset();
        }
    }
    // The graph's axis doubles each time the run reaches it: 30, then 60, then 120.
    if (t > 0.0 && t >= axisEnd_ - 1e-9) axisEnd_ *= 2.0;
    out.AxisEnd = axisEnd_;
    out.Hidden = breakPointMode_;
    // An abort wins over a pause, so an aborting run never blocks here.
    out.Paused = pause_ && !abort_;
    if (out.Paused) {
        // Pausing ends break-point mode so that the paused point and those after it are shown.
        breakPointMode_ = false;
        out.Hidden = false;
        phase_ = Phase::Paused;
    }
    if (OnOutput) OnOutput(out);

    std::vector<double> written = conc;
    if (out.Paused) {
        std::vector<std::pair<int, double>> changes;
        {
            std::unique_lock lock(mutex_);
            // Blocks the run thread inside the integrator's callback until Restart or Abort. The
            // perturbations are taken and the next break point is chosen from the current time
            // while still under the lock.
            wake_.wait(lock, [this] { return !pause_.load() || abort_.load(); });
            changes.swap(perturbation_);
            nextBreakPoint_ = NextBreakPoint(conditions_, t);
            breakPointMode_ = nextBreakPoint_.has_value();
        }
        if (!abort_ && !changes.empty()) {
            // The integrator's state gets every change, but the CSV line only copies indices from
            // 1 up to the line's length, so time is never overwritten.
            dataset_.Gear.PerturbState(changes);
            for (const auto& [index, value] : changes)
                if (index > 0 && index < static_cast<int>(written.size())) written[index] = value;
        }
        if (!abort_) phase_ = Phase::Running;
        if (OnResume) OnResume(breakPointMode_);
    }

    std::ostringstream line;
    TGearMethod::WriteOutputLine(line, written);
    csv_ << line.str();
    csv_.flush();
    // A write failure marks the file failed and aborts, which stops the integrator through the
    // AbortError below.
    if (!csv_) {
        fileFailed_ = true;
        abort_ = true;
    } else {
        ++lines_;
        lastOutputTime_ = t;
    }
    if (abort_) throw AbortError(AbortText);
    // Pacing restarts from now, so the time spent paused is not made up. In break-point mode no
    // deadline is needed.
    if (!breakPointMode_) Rearm();
}

void TVirtualLab::Pause() {
    // Ignored before the start, after the end, during a pause and while a break point is pending;
    // it takes effect at the next output.
    if (phase_ != Phase::Running || breakPointMode_) return;
    pause_ = true;
}

void TVirtualLab::Restart(const std::vector<std::pair<int, double>>& values) {
    {
        std::lock_guard lock(mutex_);
        // Replaces any earlier list; perturbations are not accumulated across calls.
        perturbation_ = values;
        pause_ = false;
    }
    wake_.notify_all();
}

void TVirtualLab::Abort() {
    {
        std::lock_guard lock(mutex_);
        pause_ = false;
        abort_ = true;
    }
    // Wakes both a paused output and a tick wait, whose predicates both test abort_.
    wake_.notify_all();
}

void TVirtualLab::SetBreakPoints(const std::array<double, 5>& breakPoints) {
    std::lock_guard lock(mutex_);
    conditions_.BreakPoints = breakPoints;
    // While running, the new break point is stored but acted on only once break-point mode is on,
    // which a pause's end sets again.
    nextBreakPoint_ = NextBreakPoint(conditions_, currentTime_);
    // Before the start and during a pause the mode follows at once; a pause sets it again
    // when it ends.
    if (phase_ == Phase::Ready) breakPointMode_ = nextBreakPoint_.has_value();
}

std::string TVirtualLab::ErrorText() const {
    const TCalculationData& data = dataset_.CalcData;
    // Checked first, because a file failure also sets the abort flag.
    if (fileFailed_) return "\r\nFile I/O error.\t";
    if (data.CalcStatus == CalcStatusKind::Aborted) return AbortText;
    if (data.CalcStatus != CalcStatusKind::CalculationError) return "";
    std::string text = VirtualLabErrorText(data.CalcErrorCode);
    const TEvaluationPlace& place = dataset_.Gear.ErrorPlace;
    const TMathematicalModel& model = dataset_.Model;
    if (place.Rate >= 0 && place.Rate < static_cast<int>(model.Reactions.size()))
        return text + " in [" + model.Reactions[place.Rate]->SymbolName + "].";
    // Index 0 is excluded here, so a place at the time column falls through to the plain stop.
    if (place.Variable > 0 && place.Variable < static_cast<int>(model.VariableNames.size()))
        return text + " in [" + model.VariableNames[place.Variable] + "].";
    return text + ".";
}

void TVirtualLab::Finish() {
    csv_.close();
    TCalculationData& data = dataset_.CalcData;
    std::vector<double> initial = initialRow_;
    // The data is resized from the number of lines written and rebuilt: row 0 from the saved
    // initial row, the other rows from the file.
    data.SetPlotPoints(lines_);
    // With no lines written, one output interval stands in for the end time so it is never zero.
    data.DataEndTime = lines_ > 0 ? lastOutputTime_ : dataset_.Gear.OutputInterval;
    data.AllocateCalcData();
    for (int c = 0; c < data.StateCount(); ++c) {
        if (c < static_cast<int>(initial.size())) data.SetCalcValue(0, c, initial[c], 0);
        // Rows or fields the file lacks stay as MissingValue.
        for (int row = 1; row < data.RowCount; ++row)
            data.SetCalcValue(0, c, MissingValue, row);
    }
    std::ifstream in(CsvPath(), std::ios::binary);
    std::string line;
    for (int row = 1; row < data.RowCount && std::getline(in, line); ++row) {
        // A trailing carriage return is dropped so the last field parses.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream fields(line);
        std::string field;
        for (int c = 0; c < data.StateCount() && std::getline(fields, field, ','); ++c)
            data.SetCalcValue(0, c, ParseNumber(field).value_or(MissingValue), row);
    }
    // The integrator's state is zeroed but keeps its size.
    dataset_.Gear.RunState.State.assign(dataset_.Gear.RunState.State.size(), 0.0);
}

TPerturbationCheck TVirtualLab::CheckPerturbation(int column, const std::string& text) const {
    const TMathematicalModel& model = dataset_.Model;
    std::string name = column >= 0 && column < static_cast<int>(model.VariableNames.size())
                           ? model.VariableNames[column]
                           : std::string();
    TPerturbationCheck check;
    // The refusal message is prepared first and cleared only when every check passes.
    check.Message = "\r\nPerturbation to [" + name + "] is an invalid value." + "\t";
    // Only variable columns 1..ReactantCount are accepted; column 0 is time.
    if (column < 1 || column > model.ReactantCount) return check;
    double value;
    try {
        TCompiledTerm term = Compile(text);
        TEvaluationContext context;
        value = Evaluate(term, context);
    } catch (const Error&) {
        // Text that fails to compile or evaluate is refused with the same message as any other bad
        // value.
        return check;
    }
    if (!std::isfinite(value)) return check;
    const TReactant* variable = model.Variables[column - 1];
    const bool reactant = variable && variable->SymbolType == "Reactant";
    // Variables of type "Reactant" may not go negative; other symbol types may.
    if (reactant && value < 0.0) return check;
    check.Value = value;
    check.Message.clear();
    return check;
}

} // namespace kr
