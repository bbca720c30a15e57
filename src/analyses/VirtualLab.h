#pragma once

#include "analyses/TimeCourse.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kr {

// The break points of the Virtual Lab: five times, 0 meaning none.
struct TVLConditions {
    std::array<double, 5> BreakPoints{};
};

// The smallest break point greater than `time`, or nothing.
std::optional<double> NextBreakPoint(const TVLConditions& conditions, double time);

// "Next break point: " and the time with 5 significant digits.
std::string NextBreakPointText(double time);

// What the window shows at one output point of the run.
struct TVLOutput {
    double Time = 0.0;
    std::vector<double> Values; // the state as concentrations: time, the variables, check model
    bool Hidden = false;        // a break point is pending: the values are not shown
    bool Paused = false;        // the run waits at this point for Restart or Abort
    double AxisEnd = 30.0;      // the time axis of the live graph (doubles when reached)
};

// A perturbation typed into the grid while paused: the value or the message that refuses
// it ("\r\nPerturbation to [name] is an invalid value.\t").
struct TPerturbationCheck {
    std::optional<double> Value;
    std::string Message;
};

// The interactive run of the Virtual Lab: the model runs paced to the wall clock (one
// model time unit per second), one output every 0.2 time units, until the user aborts or a
// numeric fault stops it. The run can pause at the user's request or at a break point,
// take new values for variables while paused (perturbations), and writes every output to
// "VL.CSV" in the given folder; Finish turns that file into the calculation data.
//
// Run() blocks and is meant for a calculation thread; Pause, Restart, Abort and the break
// points may be called from any thread. The observers are called on the run's thread.
class TVirtualLab {
public:
    enum class Phase { Ready, Running, Paused, Ended };

    static constexpr double VLEndTime = 30.0;
    static constexpr int VLPlotPoints = 150;

    // `folder` receives "VL.CSV". `compiled` (may be null) supplies compiled functions.
    TVirtualLab(TConfigurationDataset& dataset, TVLConditions& conditions,
                std::filesystem::path folder, TCompiledModelSource* compiled = nullptr);
    ~TVirtualLab();
    TVirtualLab(const TVirtualLab&) = delete;
    TVirtualLab& operator=(const TVirtualLab&) = delete;

    // Derives the model and prepares the run: calculation data of one run with the initial
    // state in row 0 (rules evaluated), integrator end time 30 and output interval 0.2.
    // Shows what went wrong through the dataset's interaction and returns false when the
    // model cannot run. The previous end time and plot points are kept in SavedEndTime and
    // SavedPlotPoints.
    bool Prepare();

    // Runs until abort or fault; returns 1 on a calculation error, 2 when aborted.
    int Run();

    // Controls, from any thread.
    void Pause();
    // Ends a pause; `values` are the variables (state index, new value) the user changed.
    void Restart(const std::vector<std::pair<int, double>>& values = {});
    void Abort();
    // New break points; the next one is taken from the current time.
    void SetBreakPoints(const std::array<double, 5>& breakPoints);

    // After the run: the rows of "VL.CSV" become the calculation data of one run.
    void Finish();

    // Checks the text typed for variable `column` (1..ColumnCount-1) while paused.
    TPerturbationCheck CheckPerturbation(int column, const std::string& text) const;

    // State and facts for the window.
    Phase CurrentPhase() const { return phase_.load(); }
    double CurrentTime() const { return currentTime_.load(); }
    bool BreakPointMode() const { return breakPointMode_.load(); }
    std::optional<double> PendingBreakPoint() const;
    const std::vector<double>& InitialRow() const { return initialRow_; }
    std::filesystem::path CsvPath() const { return folder_ / "VL.CSV"; }
    int LinesWritten() const { return lines_; }
    // The message of a failed run: "Calculation error !!" text, "\r\nFile I/O error.\t", ...
    std::string ErrorText() const;
    bool FileFailed() const { return fileFailed_; }

    double SavedEndTime = 1.0;
    int SavedPlotPoints = 100;
    // Wall-clock seconds per model time unit (1: real time; 0: as fast as possible).
    double SecondsPerTimeUnit = 1.0;

    // Observers, called on the run's thread: every output point (also while a break point is
    // pending, with Hidden set), and the end of a pause (with the break-point mode after it).
    std::function<void(const TVLOutput&)> OnOutput;
    std::function<void(bool breakPointMode)> OnResume;

private:
    void WaitForTick();
    void OutputUpdate(const std::vector<double>& conc);
    void Rearm();

    TConfigurationDataset& dataset_;
    TVLConditions& conditions_;
    std::filesystem::path folder_;
    TCompiledModelSource* compiled_;
    std::unique_ptr<TModelFunctions> interpreter_, compiledFunctions_;
    std::vector<double> initialRow_;
    std::ofstream csv_;
    int lines_ = 0;
    double lastOutputTime_ = 0.0;
    double axisEnd_ = VLEndTime;
    bool fileFailed_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<Phase> phase_{Phase::Ready};
    std::atomic<double> currentTime_{0.0};
    std::atomic<bool> pause_{false}, abort_{false}, breakPointMode_{false};
    std::optional<double> nextBreakPoint_;             // guarded by mutex_
    std::vector<std::pair<int, double>> perturbation_; // guarded by mutex_
    std::chrono::steady_clock::time_point tickDue_;
};

} // namespace kr
