#pragma once

#include "engine/CodeGenerator.h"
#include "engine/ConfigurationDataset.h"
#include "engine/ModelFunctions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kr {

class Interaction;

// Supplies the compiled model functions of a derived model, or nothing to run
// interpreted. Building happens before the run; releasing after it.
class TCompiledModelSource {
public:
    virtual ~TCompiledModelSource() = default;
    // Builds and loads the libraries for the model; returns functions that fall back
    // to `interpreter`, or null when the model runs interpreted.
    virtual std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                                  TModelFunctions& interpreter) = 0;
    // What the last Load's build came to (nothing attempted by default).
    virtual TCompileReport LastCompile() const { return {}; }
    // Ends a build that the last Load left running beside its run (it is finished after the
    // run or stopped; LastCompile then says which). Nothing by default.
    virtual void EndBuild() {}
};

struct TTimeCourseConditions {
    double EndTime = 1.0;
    int PlotPoints = 100;
};

// Outcome of a time-course command as the results window shows it.
struct TTimeCourseOutcome {
    bool Ran = false; // false when the command stopped before calculating
    CalcStatusKind Status = CalcStatusKind::NoResult;
    std::string Text;           // "Calculation has completed." and the like
    std::uint32_t CalcTime = 0; // milliseconds
    double CalcSeconds = 0.0;   // the same interval, unrounded
    TCompileReport Compile;     // the build of the compiled model, when one was tried
};

// The time-course calculation: derives the model, optionally compiles it, runs the
// integrator once from the scheme's initial values and fills the calculation data.
// The progress hook may raise AbortError. Messages go through the dataset's interaction.
TTimeCourseOutcome RunTimeCourse(TConfigurationDataset& dataset,
                                 const TTimeCourseConditions& conditions,
                                 TCompiledModelSource* compiled = nullptr,
                                 std::function<void(int)> progress = {});

// The outcome text of a calculation's status: "Calculation has completed.", "Calculation
// has been aborted !!" or "Calculation error !!" with the cause of `errorCode`; empty for no
// result. Every analysis that integrates shows these.
std::string CalculationStatusText(CalcStatusKind status, int errorCode);

// The text of a finished run: completed, error with its cause and place, aborted.
std::string CalculationOutcomeText(const TConfigurationDataset& dataset);

// Seeds the interpreter's generator from the settings or the clock.
void SeedRandomGenerator(TConfigurationDataset& dataset);

// Sets up the integrator for the derived model and the calculation data's times.
// Raises Error naming a method or step value that no run can use.
void PrepareIntegrator(TConfigurationDataset& dataset, TModelFunctions& functions);

// Fills row 0 of a run with the scheme's initial values; raises NumericError for
// a value that is not a number.
void WriteInitialValues(TConfigurationDataset& dataset, int run);

} // namespace kr
