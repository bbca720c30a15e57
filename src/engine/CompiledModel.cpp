/*
 * Loads the libraries compiled from a model's generated C sources and sends each derivative,
 * algebraic rule and event evaluation to them. Whenever a library is absent, carries a stamp that
 * does not match its source, has arrays that do not fit the caller's vectors, or reports a
 * mathematics error, the interpreter does the work instead. A Load overload must run before
 * BeginRun and the evaluations. Each Load first unloads, so the rule targets and event count it
 * records always belong to the libraries now held. EventValue is always left to the interpreter.
 */
#include "engine/CompiledModel.h"

#include "engine/ChangeConditions.h"
#include "engine/CodeGenerator.h"
#include "engine/MathematicalModel.h"
#include "expression/DecimalRounding.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <string_view>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Runs one compiled evaluation; true when it reported no mathematics error. The generated
// code collects the floating-point flags itself (clearing them when it starts and testing
// and clearing them when it returns), so they need no second look here.
template <typename Call> bool Succeeds(Call call) {
    // Only a return of 0 counts as success; the generated code returns -1 after a mathematics
    // error.
    return call() == 0;
}

// A name the source never indexes with a constant gets length 0.
int Extent(const std::map<std::string, int>& extents, const char* name) {
    auto found = extents.find(name);
    return found == extents.end() ? 0 : found->second;
}

} // namespace

template <typename Signature>
void TCompiledModelFunctions::LoadLibrary(Library<Signature>& target, const fs::path& path,
                                          const char* name, const std::string& source) {
    // Resetting first means a failed open, stamp mismatch or missing entry point leaves no library
    // or function from an earlier load in the slot.
    target.Reset();
    const std::map<std::string, int> extents = ArrayExtents(source);
    target.extents.X = Extent(extents, "X");
    target.extents.k = Extent(extents, "k");
    target.extents.t = Extent(extents, "t");
    target.extents.df = Extent(extents, "df");
    target.extents.AX = Extent(extents, "AX");
    target.extents.ET = Extent(extents, "ET");
    target.extents.EM = Extent(extents, "EM");
    target.extents.EE = Extent(extents, "EE");
    if (!target.library.OpenCopy(path)) return;
    // Only the library built from this very source is used: one left by another model,
    // or one that lacks the stamp, leaves the evaluations to the interpreter.
    const char* stamp = static_cast<const char*>(target.library.Symbol(SourceStampSymbol));
    // strnlen bounds the read of the exported text to 17 characters. A missing stamp or any
    // difference from the digest of this source drops the library.
    if (!stamp || SourceStamp(source) != std::string_view(stamp, strnlen(stamp, 17))) {
        target.Reset();
        return;
    }
    // The entry point is looked up only after the stamp matched, so a function found here always
    // belongs to this source.
    target.function = target.library.template Function<Signature>(name);
    if (!target.function) {
        target.Reset();
        return;
    }
    using ScaleDown = double (*)(double, int);
    // When the library exports these hook variables, they are pointed at the host's decimal
    // rounding functions. A library without them keeps its own.
    if (auto* scaleDown = static_cast<ScaleDown*>(target.library.Symbol("KinoRaxScaleDown")))
        *scaleDown = ScaleDownDecimal;
    using RoundText = double (*)(double);
    if (auto* roundText = static_cast<RoundText*>(target.library.Symbol("KinoRaxRoundText")))
        *roundText = RoundThroughText;
}

void TCompiledModelFunctions::Load(const fs::path& folder, const TMathematicalModel& model,
                                   const TChangeConditions& conditions) {
    // Unload empties ruleTargets_; without it, a second Load would append to the targets of the
    // first.
    Unload();
    // The sources are made again only for the array lengths their code indexes;
    // a text that could not be generated was never compiled either.
    try {
        // Any Error from generating a source unloads everything already loaded, so the run is
        // wholly interpreted.
        LoadLibrary(sde_, folder / SDELibraryName, "CalcSDE", GenerateSDESource(model));
        // Targets are recorded in the order of conditions.AlgebraicRules, and AlgebraicRules later
        // returns value r for this rule r.
        if (!conditions.AlgebraicRules.empty()) {
            for (const TAlgebraicRuleEquationData& rule : conditions.AlgebraicRules)
                ruleTargets_.push_back(rule.Target);
            LoadLibrary(are_, folder / ARELibraryName, "CalcARE",
                        GenerateARESource(model, conditions));
            // Must follow LoadLibrary, since it checks are_.function.
            LoadRulesInOrder();
        }
        if (!conditions.Events.empty()) {
            eventCount_ = conditions.Events.size();
            LoadLibrary(eve_, folder / EVELibraryName, "CalcEVE",
                        GenerateEVESource(model, conditions));
        }
    } catch (const Error&) {
        Unload();
    }
}

void TCompiledModelFunctions::Load(const fs::path& folder, const TModelSources& sources,
                                   const TChangeConditions& conditions) {
    Unload();
    // The marker that starts the stamp line StampedSource appended. If it is absent, rfind gives
    // npos and substr keeps the whole source.
    const std::string stampLine = std::string("\nDLLEXPORT const char ") + SourceStampSymbol;
    for (const TModelSources::Unit& unit : sources.Units) {
        // The source as it was before its stamp line was added.
        const std::string source = unit.Source.substr(0, unit.Source.rfind(stampLine));
        const fs::path path = folder / (unit.Name + ".so");
        // Units with other names are skipped, and so are ARE or EVE units when the conditions hold
        // no rules or events.
        if (unit.Name == "SDE") {
            LoadLibrary(sde_, path, "CalcSDE", source);
        } else if (unit.Name == "ARE" && !conditions.AlgebraicRules.empty()) {
            for (const TAlgebraicRuleEquationData& rule : conditions.AlgebraicRules)
                ruleTargets_.push_back(rule.Target);
            LoadLibrary(are_, path, "CalcARE", source);
            LoadRulesInOrder();
        } else if (unit.Name == "EVE" && !conditions.Events.empty()) {
            eventCount_ = conditions.Events.size();
            LoadLibrary(eve_, path, "CalcEVE", source);
        }
    }
}

// The entry point that evaluates the rules one by one in a given order, from the library
// of the rules.
void TCompiledModelFunctions::LoadRulesInOrder() {
    // Null whenever the ARE library failed to load.
    areInOrder_ = are_.function
                      ? are_.library.template Function<CalcAREInOrderFunction>("CalcAREInOrder")
                      : nullptr;
}

void TCompiledModelFunctions::Unload() {
    sde_.Reset();
    are_.Reset();
    areInOrder_ = nullptr;
    eve_.Reset();
    ruleTargets_.clear();
    eventCount_ = 0;
}

void TCompiledModelFunctions::BeginRun(bool useRandSeed, int randSeed) {
    // The third control entry seeds each library separately: randSeed 5 gives 15, 25 and 35. It is
    // -1 when no seed is used.
    sde_.control = {-1, 0, useRandSeed ? randSeed + 10 : -1, 0};
    are_.control = {-1, 0, useRandSeed ? randSeed + 20 : -1, 0};
    eve_.control = {-1, 0, useRandSeed ? randSeed + 30 : -1, 0};
}

void TCompiledModelFunctions::Derivatives(const std::vector<double>& state,
                                          std::vector<double>& params, std::vector<double>& rates,
                                          std::vector<double>& f, TEvaluationPlace& place) {
    // Every array the code indexes must fit its vector. A failed check or a mathematics error
    // falls through to the interpreter, which sets place itself.
    if (sde_.function && sde_.Fits(sde_.extents.X, state.size()) &&
        sde_.Fits(sde_.extents.k, params.size()) && sde_.Fits(sde_.extents.t, rates.size()) &&
        sde_.Fits(sde_.extents.df, f.size())) {
        // The generated code only reads X.
        double* X = const_cast<double*>(state.data());
        if (Succeeds([&] {
                return sde_.function(sde_.control.data(), variableIndex_.data(), rates.data(),
                                     f.data(), X, params.data());
            })) {
            // -1 marks that no rate or variable is to blame.
            place.Rate = -1;
            place.Variable = -1;
            return;
        }
    }
    interpreter_.Derivatives(state, params, rates, f, place);
}

void TCompiledModelFunctions::AlgebraicRules(const std::vector<double>& state,
                                             std::vector<double>& params,
                                             std::vector<double>& rates,
                                             std::vector<double>& values, TEvaluationPlace& place) {
    // The targets are state indices, so the rule values need no more room than the state.
    const int room = are_.extents.AX;
    // Example: room 12 with a state of 10 fails, and so does a target of 12 when room is 12.
    bool targetsFit = static_cast<size_t>(room) <= state.size() &&
                      std::all_of(ruleTargets_.begin(), ruleTargets_.end(),
                                  [&](int target) { return target >= 0 && target < room; });
    if (are_.function && targetsFit && are_.Fits(are_.extents.X, state.size()) &&
        are_.Fits(are_.extents.k, params.size())) {
        // Zeroed each call at the length of the largest constant index.
        ruleBuffer_.assign(static_cast<size_t>(room), 0.0);
        double* X = const_cast<double*>(state.data());
        if (Succeeds([&] {
                return are_.function(are_.control.data(), ruleBuffer_.data(), X, params.data());
            })) {
            // With targets {3, 7}, values becomes {ruleBuffer_[3], ruleBuffer_[7]}.
            values.resize(ruleTargets_.size());
            for (size_t r = 0; r < ruleTargets_.size(); ++r)
                values[r] = ruleBuffer_[static_cast<size_t>(ruleTargets_[r])];
            place.Rule = -1;
            return;
        }
    }
    interpreter_.AlgebraicRules(state, params, rates, values, place);
}

bool TCompiledModelFunctions::AlgebraicRulesInOrder(
    std::vector<double>& state, std::vector<double>& params, std::vector<double>& rates,
    const std::vector<int>& order, const std::vector<int>& targets, double (*settle)(double),
    TEvaluationPlace& place) {
    // Random draws would come in another number and order than in passes over all rules.
    if (interpreter_.UsesRandomNumbers()) return false;
    const int count = static_cast<int>(ruleTargets_.size());
    // The targets must be exactly those recorded at load, and every order entry must name a loaded
    // rule.
    bool fits =
        areInOrder_ && targets == ruleTargets_ && are_.Fits(are_.extents.X, state.size()) &&
        are_.Fits(are_.extents.k, params.size()) &&
        std::all_of(order.begin(), order.end(), [&](int r) { return r >= 0 && r < count; }) &&
        std::all_of(targets.begin(), targets.end(), [&](int target) {
            return target >= 0 && static_cast<size_t>(target) < state.size();
        });
    if (fits) {
        // The compiled code writes rule results straight into state, so the targets are saved to
        // undo a failed pass.
        savedTargets_.resize(targets.size());
        for (size_t r = 0; r < targets.size(); ++r)
            savedTargets_[r] = state[static_cast<size_t>(targets[r])];
        if (Succeeds([&] {
                return areInOrder_(are_.control.data(), order.data(),
                                   static_cast<int>(order.size()), settle, state.data(),
                                   params.data());
            })) {
            place.Rule = -1;
            return true;
        }
        // The interpreter starts again from the state as it was and raises the error.
        for (size_t r = 0; r < targets.size(); ++r)
            state[static_cast<size_t>(targets[r])] = savedTargets_[r];
    }
    // Also reached when the checks fail, with state untouched.
    return interpreter_.AlgebraicRulesInOrder(state, params, rates, order, targets, settle, place);
}

void TCompiledModelFunctions::Events(const std::vector<double>& state, std::vector<double>& params,
                                     std::vector<double>& rates, std::vector<double>& triggers,
                                     std::vector<double>& values, std::vector<double>& elses) {
    if (eve_.function && eve_.Fits(eve_.extents.X, state.size()) &&
        eve_.Fits(eve_.extents.k, params.size())) {
        // Values the code does not compute (assignment when not triggered, else when
        // triggered) read 0.
        size_t n = eventCount_;
        // Sized to at least the code's highest index so its writes stay inside, and to at least n
        // so the copy below reads inside.
        eventTriggers_.assign(std::max<size_t>(n, eve_.extents.ET), 0);
        eventValues_.assign(std::max<size_t>(n, eve_.extents.EM), 0.0);
        eventElses_.assign(std::max<size_t>(n, eve_.extents.EE), 0.0);
        double* X = const_cast<double*>(state.data());
        if (Succeeds([&] {
                return eve_.function(eve_.control.data(), eventTriggers_.data(),
                                     eventValues_.data(), eventElses_.data(), X, params.data());
            })) {
            triggers.resize(n);
            values.resize(n);
            elses.resize(n);
            for (size_t j = 0; j < n; ++j) {
                // Only a trigger of exactly 1 counts as fired.
                triggers[j] = eventTriggers_[j] == 1 ? 1.0 : 0.0;
                values[j] = eventValues_[j];
                elses[j] = eventElses_[j];
            }
            return;
        }
    }
    interpreter_.Events(state, params, rates, triggers, values, elses);
}

double TCompiledModelFunctions::EventValue(int event, EventExpression which,
                                           const std::vector<double>& state,
                                           std::vector<double>& params,
                                           std::vector<double>& rates) {
    // There is no compiled path here; every call is interpreted.
    return interpreter_.EventValue(event, which, state, params, rates);
}

} // namespace kr
