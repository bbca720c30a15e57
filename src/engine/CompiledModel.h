#pragma once

#include "engine/ModelFunctions.h"
#include "platform/DynamicLibrary.h"

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kr {

class TChangeConditions;
struct TMathematicalModel;
struct TModelSources;

// The model functions of the compiled libraries (CalcSDE, CalcARE, CalcEVE).
// Each evaluation whose library is not loaded, whose arrays are too short for the
// generated code, that reports a mathematics error or raises a floating-point
// exception is redone by the interpreter, which then raises the proper error.
class TCompiledModelFunctions : public TModelFunctions {
public:
    using CalcSDEFunction = int(int* c, int* d, double* t, double* df, double* X, double* k);
    using CalcAREFunction = int(int* c, double* AX, double* X, double* k);
    using CalcEVEFunction = int(int* c, int* ET, double* EM, double* EE, double* X, double* k);
    using CalcAREInOrderFunction = int(int* c, const int* order, int count,
                                       double (*settle)(double), double* X, double* k);

    explicit TCompiledModelFunctions(TModelFunctions& interpreter) : interpreter_(interpreter) {}

    // Loads the libraries built for this model from `folder`: SDE always, ARE when
    // there are algebraic rules, EVE when there are events. A library that cannot
    // be loaded, lacks its function or was not built from this model's source (its
    // stamp differs) leaves its evaluations to the interpreter.
    void Load(const std::filesystem::path& folder, const TMathematicalModel& model,
              const TChangeConditions& conditions);
    // The same for libraries built from `sources` (GenerateModelSources of this model).
    void Load(const std::filesystem::path& folder, const TModelSources& sources,
              const TChangeConditions& conditions);
    // Releases the libraries (after each analysis).
    void Unload();

    // Start of a run: each library seeds its own generator anew on its first call, from
    // the fixed seed + 10, + 20, + 30 or, without a fixed seed, from the clock.
    void BeginRun(bool useRandSeed, int randSeed) override;

    bool HasSDE() const { return sde_.function != nullptr; }
    bool HasARE() const { return are_.function != nullptr; }
    bool HasEVE() const { return eve_.function != nullptr; }

    void Derivatives(const std::vector<double>& state, std::vector<double>& params,
                     std::vector<double>& rates, std::vector<double>& f,
                     TEvaluationPlace& place) override;
    void AlgebraicRules(const std::vector<double>& state, std::vector<double>& params,
                        std::vector<double>& rates, std::vector<double>& values,
                        TEvaluationPlace& place) override;
    bool AlgebraicRulesInOrder(std::vector<double>& state, std::vector<double>& params,
                               std::vector<double>& rates, const std::vector<int>& order,
                               const std::vector<int>& targets, double (*settle)(double),
                               TEvaluationPlace& place) override;
    double AlgebraicRule(int rule, const std::vector<double>& state, std::vector<double>& params,
                         std::vector<double>& rates, TEvaluationPlace& place) override {
        return interpreter_.AlgebraicRule(rule, state, params, rates, place);
    }
    void Events(const std::vector<double>& state, std::vector<double>& params,
                std::vector<double>& rates, std::vector<double>& triggers,
                std::vector<double>& values, std::vector<double>& elses) override;
    double EventValue(int event, EventExpression which, const std::vector<double>& state,
                      std::vector<double>& params, std::vector<double>& rates) override;
    bool UsesRandomNumbers() const override { return interpreter_.UsesRandomNumbers(); }

private:
    // One loaded library: its function, control vector (index, seeded flag, seed,
    // generator state: all of a run's state the generated code keeps) and the array
    // lengths its code needs.
    template <typename Signature> struct Library {
        DynamicLibrary library;
        Signature* function = nullptr;
        std::array<int, 4> control{-1, 0, -1, 0};
        // The lengths of the arrays the code indexes, looked up once when loaded (every
        // evaluation checks them).
        struct {
            int X = 0, k = 0, t = 0, df = 0, AX = 0, ET = 0, EM = 0, EE = 0;
        } extents;

        static bool Fits(int extent, size_t size) { return size >= static_cast<size_t>(extent); }
        void Reset() { *this = Library(); }
    };

    void LoadRulesInOrder();
    template <typename Signature>
    void LoadLibrary(Library<Signature>& target, const std::filesystem::path& path,
                     const char* name, const std::string& source);

    TModelFunctions& interpreter_;
    Library<CalcSDEFunction> sde_;
    Library<CalcAREFunction> are_;
    CalcAREInOrderFunction* areInOrder_ = nullptr; // in the ARE library
    Library<CalcEVEFunction> eve_;
    std::array<int, 1> variableIndex_{-1};
    std::vector<int> ruleTargets_;
    std::vector<double> ruleBuffer_, savedTargets_;
    size_t eventCount_ = 0;
    std::vector<int> eventTriggers_;
    std::vector<double> eventValues_, eventElses_;
};

} // namespace kr
