/*
 * Turns command-line arguments into TRunOptions and layers them onto a dataset's numerical
 * settings. ParseRunOptions walks the arguments once, and an option with a value consumes the next
 * argument. The first error prints one message with the usage text and ends the parse with
 * nothing. ApplyTo copies only the options that were given, and ApplyNumericalOptions applies the
 * settings' stepping, then the options, then runs the same checks every run does.
 */
#include "cli/RunOptions.h"

#include "cli/Help.h"
#include "cli/ModelLoading.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "settings/NumericalChecks.h"

#include <cfloat>
#include <iostream>

namespace kr::cli {

namespace {

// Always returns false, so callers can return it or assign it to their success flag.
bool Fail(const std::string& message, const char* usage) {
    std::cerr << "kinorax-cli: " << message << "\n";
    ShowUsage(usage);
    return false;
}

} // namespace

std::optional<TRunOptions> ParseRunOptions(const Arguments& args, const char* usage) {
    TRunOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and advances i past it, so the loop does not read it
        // again as an input or option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return Fail("option " + a + " needs a value", usage);
            out = args[++i];
            return true;
        };
        // The range test comes before the cast, so an integer target only ever receives a value
        // that fits it.
        auto number = [&](double low, double high, auto& target) {
            std::string text;
            if (!value(text)) return false;
            auto n = ParseNumber(text);
            if (!n || *n < low || *n > high)
                return Fail("invalid value '" + text + "' for " + a, usage);
            target = static_cast<std::remove_reference_t<decltype(*target)>>(*n);
            // A value the cast changes is refused: --points 2.5 becomes 2 and fails, while
            // --points 1e3 gives 1000 and passes. A NaN slips past the range test but fails here,
            // as it never equals itself.
            if (static_cast<double>(*target) != *n)
                return Fail("invalid value '" + text + "' for " + a, usage);
            return true;
        };
        bool ok = true;
        if (a == "--end")
            ok = number(1e-300, 1e300, options.EndTime);
        else if (a == "--points")
            ok = number(1, 100000000, options.PlotPoints);
        // Whether a step size or convergence is usable is CheckNumericalSettings' call.
        else if (a == "--max-step")
            ok = number(-DBL_MAX, DBL_MAX, options.MaxStepSize);
        else if (a == "--convergence")
            ok = number(-DBL_MAX, DBL_MAX, options.Convergence);
        else if (a == "--compile-time-limit")
            ok = number(1, 86400, options.CompileTimeLimit);
        else if (a == "--seed")
            ok = number(0, 2147483647, options.Seed);
        else if (a == "--method") {
            std::string text;
            ok = value(text);
            if (ok) {
                // Methods match regardless of case and are stored in one fixed spelling; rk4 is
                // taken as Runge-Kutta.
                if (EqualsIgnoreCase(text, "Gear"))
                    options.Method = "Gear";
                else if (EqualsIgnoreCase(text, "Runge-Kutta") || EqualsIgnoreCase(text, "rk4"))
                    options.Method = "Runge-Kutta";
                else if (EqualsIgnoreCase(text, "Euler"))
                    options.Method = "Euler";
                else
                    ok = Fail("unknown method '" + text + "' (Gear, Runge-Kutta or Euler)", usage);
            }
        } else if (a == "--compile")
            options.Compile = true;
        else if (a == "--interpret")
            options.Compile = false;
        else if (a == "--exact-times")
            options.ExactTimes = true;
        else if (a == "--stepping") {
            std::string text;
            ok = value(text);
            // Unlike the method, the stepping is kept as typed; ParseStepping reads it when it is
            // applied.
            if (ok && !EqualsIgnoreCase(text, "located") && !EqualsIgnoreCase(text, "literal"))
                ok = Fail("unknown stepping '" + text + "' (located or literal)", usage);
            if (ok) options.Stepping = text;
        } else if (a == "--table-format")
            options.TableFormat = true;
        else if (a == "--quiet")
            options.Quiet = true;
        else if (a == "-o")
            ok = value(options.Output);
        else if (a == "--sbml-parameters") {
            std::string text;
            ok = value(text);
            if (ok) {
                options.SBMLParameters = SBMLParametersOption(text);
                if (!options.SBMLParameters)
                    ok = Fail("unknown SBML parameter mode '" + text +
                                  "' (incorporate, nonconstant or all)",
                              usage);
            }
        } else if (!a.empty() && a[0] == '-' && a != "-")
            ok = Fail("unknown option " + a, usage);
        else if (options.Input.empty())
            options.Input = a;
        else
            ok = Fail("more than one input file", usage);
        if (!ok) return std::nullopt;
    }
    if (options.Input.empty()) {
        Fail("no input file", usage);
        return std::nullopt;
    }
    return options;
}

// Fields left unset keep the dataset's own values; ExactTimes can only switch exact output times
// on, never off.
void TRunOptions::ApplyTo(TConfigurationDataset& dataset) const {
    if (Method) dataset.Numerical.Method = *Method;
    if (MaxStepSize) dataset.Numerical.MaxStepSize = *MaxStepSize;
    if (Convergence) dataset.Numerical.Convergence = *Convergence;
    if (Seed) {
        dataset.Numerical.UseRandSeed = true;
        dataset.Numerical.RandSeed = *Seed;
    }
    if (ExactTimes) dataset.ExactOutputTimes = true;
    if (Stepping) dataset.Stepping = ParseStepping(*Stepping);
}

bool ApplyNumericalOptions(const TRunOptions& options, const std::optional<TCliSettings>& settings,
                           TConfigurationDataset& dataset, std::optional<double> endTime) {
    // The settings' stepping goes in first, so a --stepping option applied next overrides it.
    if (settings && settings->Options)
        dataset.Stepping = ParseStepping(settings->Options->Stepping);
    options.ApplyTo(dataset);
    try {
        CheckNumericalSettings(dataset.Numerical);
        // Without an end time the run length is not checked; a failed check leaves the dataset
        // already changed.
        if (endTime) CheckRunLength(*endTime, dataset.Numerical.MaxStepSize);
    } catch (const Error& e) {
        std::cerr << "kinorax-cli: " << e.what() << "\n";
        return false;
    }
    return true;
}

} // namespace kr::cli
