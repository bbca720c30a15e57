/*
 * Prepares a PEtab problem for simulation from an SBML model and the problem tables, then
 * evaluates it. The constructor writes the nominal parameter values into the SBML text, imports
 * and derives the model, and captures a base row of initial state values. It then binds parameters
 * and conditions to state slots, compiles the observable and noise formulas, and groups
 * measurements into experiments. Formulas are evaluated over one slot vector: 0 is time,
 * 1..stateCount_ are the states, then come the parameters, 64 observable placeholders, 64 noise
 * placeholders and the observable's own value. Simulate runs each experiment and evaluates every
 * measurement. The free functions turn the simulated values and sigmas into a negative
 * log-likelihood, residuals or a sum of squares.
 */
#include "exchange/petab/PetabModel.h"

#include "analyses/TimeCourse.h"
#include "exchange/SBMLComponents.h"
#include "exchange/SBMLImport.h"
#include "exchange/petab/PetabFormula.h"
#include "expression/Interpreter.h"
#include "expression/RandomGenerator.h"
#include "platform/NumberFormat.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>

namespace kr::petab {

// Ids absent from the map are left untouched, and map ids that match nothing are ignored. A
// missing attribute is created. A species receives initialAmount when it already has that
// attribute, otherwise initialConcentration. Values are written with 17 significant digits.
void WriteValues(pugi::xml_document& document, const std::map<std::string, double>& values) {
    pugi::xml_node model = document.child("sbml").child("model");
    auto set = [](pugi::xml_node element, const char* name, double v) {
        pugi::xml_attribute a = element.attribute(name);
        if (!a) a = element.append_attribute(name);
        a.set_value(FormatGeneral(v, 17).c_str());
    };
    for (pugi::xml_node p : model.child("listOfParameters").children("parameter"))
        if (auto it = values.find(p.attribute("id").value()); it != values.end())
            set(p, "value", it->second);
    for (pugi::xml_node c : model.child("listOfCompartments").children("compartment"))
        if (auto it = values.find(c.attribute("id").value()); it != values.end())
            set(c, "size", it->second);
    for (pugi::xml_node sp : model.child("listOfSpecies").children("species"))
        if (auto it = values.find(sp.attribute("id").value()); it != values.end())
            set(sp, sp.attribute("initialAmount") ? "initialAmount" : "initialConcentration",
                it->second);
}

namespace {

// Raw format, with no indentation, is used both for the import and for re-parsing in
// ResolveAssignments.
std::string DocumentText(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}

// The SBML document with the parameter table's values in place of the model's, so that
// initial assignments read them when the import resolves its values.
std::string DocumentWithValues(const TProblem& problem, std::set<std::string>& assignmentReads,
                               std::vector<std::string>& assignmentTargets) {
    // A load failure is reported as TPetabError, with the file name and pugixml's description.
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_file(problem.SBMLFile.c_str());
    if (!parsed)
        throw TPetabError(problem.SBMLFile.filename().string() + ": " + parsed.description());
    std::map<std::string, double> values;
    pugi::xml_node model = document.child("sbml").child("model");
    // Only parameters present in both the model and the parameter table get their nominal value.
    for (pugi::xml_node p : model.child("listOfParameters").children("parameter"))
        if (const TParameter* entry = problem.FindParameter(p.attribute("id").value()))
            values[entry->Id] = entry->Nominal;
    WriteValues(document, values);
    // Collects the symbol set by each initial assignment, and every id read through a ci element,
    // trimmed of whitespace. These two sets decide later whether a parameter vector or condition
    // forces the assignments to be re-evaluated.
    for (pugi::xml_node a : model.child("listOfInitialAssignments").children("initialAssignment")) {
        assignmentTargets.push_back(a.attribute("symbol").value());
        for (pugi::xpath_node ci : a.select_nodes(".//*[local-name()='ci']")) {
            std::string id = ci.node().child_value();
            id.erase(0, id.find_first_not_of(" \t\r\n"));
            id.erase(id.find_last_not_of(" \t\r\n") + 1);
            assignmentReads.insert(id);
        }
    }
    return DocumentText(document);
}

} // namespace

TPetabModel::TPetabModel(TProblem problem, TConfigurationDataset& dataset)
    : problem_(std::move(problem)), dataset_(dataset) {
    TSBMLInformation information;
    TRandomGenerator random(1);
    // document_ keeps the text with nominal values, because ResolveAssignments re-reads it for
    // each evaluation.
    document_ = DocumentWithValues(problem_, assignmentReads_, assignmentTargets_);
    TSBMLImportResult imported =
        ImportSBMLText(document_, problem_.SBMLFile.filename().string(),
                       SBMLParameterMode::AllParameters, dataset_.Scheme, information, random);
    if (!imported.Ok)
        throw Error(problem_.SBMLFile.filename().string() +
                    ": the SBML import refuses the model: " +
                    SBMLImportFailureMessage(imported, information));
    // Tolerances that keep observables within a small part of the published simulations.
    dataset_.Numerical = TNumericalSettings();
    dataset_.Numerical.Convergence = 1e-10;
    dataset_.NormalizeCompartments();
    // Model must be derived before any of the state and slot information below is read from it.
    if (!dataset_.DeriveModel())
        throw Error(problem_.SBMLFile.filename().string() + ": the model cannot be derived");
    dataset_.PrepareRunConditions();

    const TMathematicalModel& model = dataset_.Model;
    // Slot 0 of a row is time. Slots 1..ReactantCount are the reactants; any slots above that up
    // to StateCount()-1 belong to the check model.
    stateCount_ = model.ReactantCount;
    baseRow_.assign(static_cast<size_t>(model.StateCount()), 0.0);
    for (int i = 1; i <= stateCount_; ++i) {
        const TReactant& r = *model.Variables[static_cast<size_t>(i - 1)];
        std::string name = r.SymbolName;
        // emplace never overwrites. When two names collide, the first state keeps the entry, and
        // an id before a colon is only added when it is still free.
        states_.emplace(name, i);
        // A species renamed for a clash of names keeps its id before the compartment.
        if (size_t colon = name.find(':'); colon != std::string::npos)
            states_.emplace(name.substr(0, colon), i);
        std::string text = CurrentValue(r);
        auto value = ParseNumber(text);
        // A value that is not numeric or not finite starts at 0.
        baseRow_[static_cast<size_t>(i)] = value && std::isfinite(*value) ? *value : 0.0;
    }
    // The check model starts where the derivation puts it.
    for (int i = stateCount_ + 1; i < model.StateCount(); ++i)
        baseRow_[static_cast<size_t>(i)] = 0.0;
    {
        // Its initial values as a time course writes them.
        TConfigurationDataset& ds = dataset_;
        ds.CalcData.RunCount = 1;
        ds.CalcData.ColumnCount = model.ReactantCount + 1;
        ds.CalcData.AllocateCalcData();
        WriteInitialValues(ds, 0);
        for (int i = stateCount_ + 1; i < model.StateCount(); ++i)
            baseRow_[static_cast<size_t>(i)] = ds.CalcData.GetCalcValue(0, i, 0);
    }
    // Resolve, used by CompileObservables, depends on states_. The parameter and condition
    // bindings also rely on states_ being complete.
    BindParameters();
    BindConditions();
    CompileObservables();
    GroupExperiments();
}

// parameterState_ runs parallel to problem_.Parameters, holding the state slot of a parameter that
// names a state, or -1. estimateResolves_ becomes true when an estimated parameter is read by an
// initial assignment.
void TPetabModel::BindParameters() {
    parameterState_.clear();
    for (const TParameter& p : problem_.Parameters) {
        if (p.Estimate && assignmentReads_.count(p.Id)) estimateResolves_ = true;
        auto it = states_.find(p.Id);
        parameterState_.push_back(it == states_.end() ? -1 : it->second);
    }
}

void TPetabModel::BindConditions() {
    // A header column that names no state is reported against row 1, the header row.
    for (const std::string& column : problem_.ConditionColumns)
        if (!states_.count(column))
            throw TPetabError(problem_.ConditionFile, 1, column,
                              "the column names nothing in the model");
    for (const TCondition& c : problem_.Conditions) {
        std::vector<TSetting> settings;
        for (const TConditionValue& v : c.Values) {
            auto it = states_.find(v.Target);
            if (it == states_.end())
                throw TPetabError(problem_.ConditionFile, v.Row, v.Target,
                                  "the column names nothing in the model");
            TSetting s;
            s.State = it->second;
            s.Name = v.Target;
            // A cell that is not a number is taken as a parameter id, looked up by ParameterIndex.
            if (auto number = ParseTableNumber(v.Text))
                s.Number = *number;
            else
                s.Parameter = problem_.ParameterIndex(v.Text);
            settings.push_back(s);
            // The index of a condition that sets an id read by an initial assignment is recorded.
            // For such a condition, Simulate re-evaluates the assignments.
            if (assignmentReads_.count(v.Target))
                conditionResolves_.insert(&c - problem_.Conditions.data());
        }
        conditionSettings_.push_back(std::move(settings));
    }
}

// Lookup order is time, states, table parameters, then placeholders. An id that is both a state
// and a parameter therefore resolves to the state.
std::optional<int> TPetabModel::Resolve(const std::string& id, const std::string& observable,
                                        bool noise) const {
    if (id == "time" || id == "t") return 0;
    if (auto it = states_.find(id); it != states_.end()) return it->second;
    int p = problem_.ParameterIndex(id);
    if (p >= 0) return parameterBase_ + p;
    // Matches lead + digits + "_" + observable id. Example: "observableParameter2_obsA" for
    // observable "obsA" gives digits "2", which lands in slot placeholderBase_ + 1. Leading zeros
    // are accepted. A number outside 1..64 does not match, and the id ends as unknown.
    auto placeholder = [&](const std::string& lead) -> std::optional<int> {
        const std::string tail = "_" + observable;
        if (id.size() <= lead.size() + tail.size() || id.compare(0, lead.size(), lead) != 0 ||
            id.compare(id.size() - tail.size(), tail.size(), tail) != 0)
            return std::nullopt;
        std::string digits = id.substr(lead.size(), id.size() - lead.size() - tail.size());
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            return std::nullopt;
        int n = std::stoi(digits);
        if (n < 1 || n > 64) return std::nullopt;
        return n;
    };
    if (auto n = placeholder("observableParameter")) return placeholderBase_ + *n - 1;
    // Only noise formulas may read noise placeholders, or the observable's own id, which reads the
    // value just computed by its formula.
    if (noise) {
        if (auto n = placeholder("noiseParameter")) return noisePlaceholderBase_ + *n - 1;
        if (id == observable) return observableSlot_;
    }
    return std::nullopt;
}

void TPetabModel::CompileObservables() {
    // Example: 3 states and 5 parameters give parameterBase_ 4, placeholderBase_ 9,
    // noisePlaceholderBase_ 73, observableSlot_ 137 and slotCount_ 138. The 64-slot spans match
    // the 1..64 bound in Resolve.
    parameterBase_ = stateCount_ + 1;
    placeholderBase_ = parameterBase_ + static_cast<int>(problem_.Parameters.size());
    noisePlaceholderBase_ = placeholderBase_ + 64;
    observableSlot_ = noisePlaceholderBase_ + 64;
    slotCount_ = observableSlot_ + 1;
    for (const TObservable& o : problem_.Observables) {
        TCompiledObservable compiled;
        for (int noise = 0; noise < 2; ++noise) {
            const std::string& formula = noise ? o.NoiseFormula : o.Formula;
            auto resolve = [&](const std::string& id) -> std::optional<int> {
                auto index = Resolve(id, o.Id, noise != 0);
                // The noise formula's reads are sorted into groups for NoiseVaries. Time (slot 0),
                // states and the observable value count as model reads. Reads of parameters,
                // observable placeholders and noise placeholders are each kept by their offset.
                if (noise && index) {
                    if (*index <= stateCount_ || *index == observableSlot_)
                        compiled.NoiseReadsModel = true;
                    else if (*index < placeholderBase_)
                        compiled.NoiseParameters.insert(*index - parameterBase_);
                    else if (*index < noisePlaceholderBase_)
                        compiled.NoiseObservablePlaceholders.insert(*index - placeholderBase_);
                    else
                        compiled.NoisePlaceholders.insert(*index - noisePlaceholderBase_);
                }
                // Each count is the highest placeholder number read, not the number of distinct
                // placeholders. Reading only observableParameter3 gives ObservableParameterCount
                // 3.
                if (index && *index >= placeholderBase_ && *index < noisePlaceholderBase_)
                    compiled.ObservableParameterCount =
                        std::max(compiled.ObservableParameterCount, *index - placeholderBase_ + 1);
                else if (index && *index >= noisePlaceholderBase_ && *index < observableSlot_)
                    compiled.NoiseParameterCount =
                        std::max(compiled.NoiseParameterCount, *index - noisePlaceholderBase_ + 1);
                return index;
            };
            try {
                std::string text = TranslateFormula(formula, resolve);
                (noise ? compiled.Noise : compiled.Formula) = Compile(text);
            } catch (const Error& e) {
                // Translation and compile errors are re-raised against the observable's row and
                // formula column.
                throw TPetabError(problem_.ObservableFile, o.Row,
                                  noise ? "noiseFormula" : "observableFormula", e.what());
            }
        }
        observables_.push_back(std::move(compiled));
    }
    // Each measurement gives its observable as many values as the formulas have
    // placeholders.
    for (const TMeasurement& m : problem_.Measurements) {
        int o = 0;
        // Every measurement's ObservableId must name one of the observables, because this search
        // has no end check.
        while (problem_.Observables[static_cast<size_t>(o)].Id != m.ObservableId)
            ++o;
        measurementObservable_.push_back(o);
        const TCompiledObservable& c = observables_[static_cast<size_t>(o)];
        auto check = [&](const std::vector<std::string>& values, int count, const char* column) {
            // The number of values must equal the count. The one exception is a formula with no
            // placeholders, which accepts zero or one value.
            if (static_cast<int>(values.size()) != count && !(count == 0 && values.size() <= 1))
                throw TPetabError(m.File, m.Row, column,
                                  std::to_string(values.size()) +
                                      " values given, the formulas of '" + m.ObservableId +
                                      "' read " + std::to_string(count));
        };
        check(m.ObservableParameters, c.ObservableParameterCount, "observableParameters");
        check(m.NoiseParameters, c.NoiseParameterCount, "noiseParameters");
    }
}

// Experiments are keyed by the pair (preequilibration condition index or -1, condition index) and
// numbered in order of first appearance. Each experiment gathers the indices of its measurements
// and its distinct finite times.
void TPetabModel::GroupExperiments() {
    std::map<std::pair<int, int>, int> index;
    for (size_t k = 0; k < problem_.Measurements.size(); ++k) {
        const TMeasurement& m = problem_.Measurements[k];
        auto conditionIndex = [&](const std::string& id) {
            for (size_t c = 0; c < problem_.Conditions.size(); ++c)
                if (problem_.Conditions[c].Id == id) return static_cast<int>(c);
            return -1;
        };
        std::pair<int, int> key{m.PreequilibrationId.empty() ? -1
                                                             : conditionIndex(m.PreequilibrationId),
                                conditionIndex(m.ConditionId)};
        auto [it, added] = index.emplace(key, static_cast<int>(experiments_.size()));
        if (added) experiments_.push_back({key.first, key.second, {}, false, {}});
        TExperiment& e = experiments_[static_cast<size_t>(it->second)];
        e.Measurements.push_back(static_cast<int>(k));
        // An infinite time marks a steady-state measurement. It does not enter Times.
        if (std::isinf(m.Time))
            e.SteadyState = true;
        else
            e.Times.push_back(m.Time);
    }
    for (TExperiment& e : experiments_) {
        // Sorting then removing duplicates turns times 10, 0, 10 into [0, 10]. Times.back() is
        // then the end of the run.
        std::sort(e.Times.begin(), e.Times.end());
        e.Times.erase(std::unique(e.Times.begin(), e.Times.end()), e.Times.end());
    }
}

// Values are gathered only for ids that the initial assignments read. Condition settings come
// after the parameters and overwrite a parameter with the same id. These values are written into a
// fresh copy of document_, which is parsed again, and each assignment target that is a state is
// copied into row.
void TPetabModel::ResolveAssignments(int condition, const std::vector<double>& values,
                                     std::vector<double>& row) const {
    std::map<std::string, double> given;
    for (size_t p = 0; p < values.size(); ++p)
        if (assignmentReads_.count(problem_.Parameters[p].Id))
            given[problem_.Parameters[p].Id] = values[p];
    for (const TSetting& s : conditionSettings_[static_cast<size_t>(condition)])
        if (assignmentReads_.count(s.Name))
            given[s.Name] = s.Parameter >= 0 ? values[static_cast<size_t>(s.Parameter)] : s.Number;
    pugi::xml_document document;
    document.load_string(document_.c_str());
    WriteValues(document, given);
    TSBMLInformation information;
    TRandomGenerator random(1);
    TSBMLComponents components(information, random);
    components.SetMode(SBMLParameterMode::AllParameters);
    try {
        components.ReadText(DocumentText(document), problem_.SBMLFile.filename().string());
    } catch (const Error& e) {
        throw Error("the initial assignments cannot be evaluated: " + std::string(e.what()));
    }
    // A target that is not a state is skipped. A target whose value is missing or not finite keeps
    // the value it already had in row.
    for (const std::string& target : assignmentTargets_) {
        auto state = states_.find(target);
        if (state == states_.end()) continue;
        std::optional<double> value;
        if (TSBMLSpecies* sp = components.FindSpecies(target))
            value = ParseNumber(components.SpeciesValueText(*sp));
        else if (TSBMLCompartment* c = components.FindCompartment(target))
            value = components.CompartmentSize(*c);
        else if (TSBMLParameter* p = components.FindParameter(target))
            value = ParseNumber(components.ParameterValueText(*p));
        if (value && std::isfinite(*value)) row[static_cast<size_t>(state->second)] = *value;
    }
}

// Decides, for each measurement, whether sigma can change with the estimates. This is the case
// when the noise formula reads the model or its observable, reads an estimated parameter directly,
// or reads a placeholder filled with an estimated parameter's id. Residuals uses this to decide
// where log s goes.
std::vector<bool> TPetabModel::NoiseVaries() const {
    std::vector<bool> varies;
    auto estimated = [&](const std::vector<std::string>& list, const std::set<int>& read) {
        for (int n : read) {
            // Placeholders past the end of the list, and numeric entries, are skipped because they
            // cannot change.
            if (n >= static_cast<int>(list.size()) ||
                ParseTableNumber(list[static_cast<size_t>(n)]))
                continue;
            const int p = problem_.ParameterIndex(list[static_cast<size_t>(n)]);
            if (p >= 0 && problem_.Parameters[static_cast<size_t>(p)].Estimate) return true;
        }
        return false;
    };
    for (size_t k = 0; k < problem_.Measurements.size(); ++k) {
        const TMeasurement& m = problem_.Measurements[k];
        const TCompiledObservable& o = observables_[static_cast<size_t>(measurementObservable_[k])];
        bool v = o.NoiseReadsModel ||
                 estimated(m.ObservableParameters, o.NoiseObservablePlaceholders) ||
                 estimated(m.NoiseParameters, o.NoisePlaceholders);
        for (int p : o.NoiseParameters)
            v = v || problem_.Parameters[static_cast<size_t>(p)].Estimate;
        varies.push_back(v);
    }
    return varies;
}

// These are in parameter-table order, which is the order Simulate and the bindings index values
// by.
std::vector<double> TPetabModel::NominalValues() const {
    std::vector<double> values;
    for (const TParameter& p : problem_.Parameters)
        values.push_back(p.Nominal);
    return values;
}

void TPetabModel::Apply(const std::vector<TSetting>& settings, const std::vector<double>& values,
                        std::vector<double>& row) const {
    // Settings are applied in order, so a later setting for the same state wins.
    for (const TSetting& s : settings)
        row[static_cast<size_t>(s.State)] =
            s.Parameter >= 0 ? values[static_cast<size_t>(s.Parameter)] : s.Number;
}

namespace {

// The span of the longest run to a steady state.
constexpr double LongestSteadyStateRun = 1e12;

} // namespace

bool TPetabModel::RunToSteadyState(TModelRun& worker, std::vector<double>& row, int& runs,
                                   std::string& failure) const {
    // First one run over the longest span: the integrator steps through the transient once
    // and, where its derivatives come to rest, goes on to the end with the state as it is.
    // Then ever longer runs from there until one leaves every quantity where it started
    // (the first of them, from a state at rest, takes a few steps).
    double length = LongestSteadyStateRun;
    // Spans, in order: 1e12, then 10, 100 and onward, up to 1e11 on the thirteenth attempt. Each
    // attempt starts from the state the previous one ended in, with time reset to 0.
    for (int attempt = 0; attempt < 13; ++attempt, length = attempt == 1 ? 10.0 : length * 10.0) {
        std::vector<double> start = row;
        start[0] = 0.0;
        // This changes the worker's dataset, so the next run of the worker sees this step limit
        // unless it sets its own.
        worker.Dataset().Numerical.MaxStepSize = length;
        ++runs;
        if (worker.Run(start, {}, length, 1) != 0) {
            failure = "the run to a steady state failed (calculation error code " +
                      std::to_string(worker.ErrorCode()) + ")";
            return false;
        }
        const TCalculationData& data = worker.Data();
        const int last = data.RowCount - 1;
        bool settled = true;
        for (int i = 1; i <= stateCount_; ++i) {
            double x = data.GetCalcValue(0, i, last);
            row[static_cast<size_t>(i)] = x;
            // A state is settled when it moves by at most 1e-8 relative plus 1e-10 absolute. For x
            // = 1, the allowed move is about 1.01e-8.
            if (std::fabs(x - start[static_cast<size_t>(i)]) > 1e-8 * std::fabs(x) + 1e-10)
                settled = false;
        }
        // Check-model slots are copied from the final row, but they do not take part in the
        // settled test.
        for (int i = stateCount_ + 1; i < static_cast<int>(row.size()); ++i)
            row[static_cast<size_t>(i)] = data.GetCalcValue(0, i, last);
        if (settled) return true;
    }
    failure = "no steady state was reached";
    return false;
}

// Values and Sigmas start as NaN, so measurements that are never evaluated stay NaN. A failure
// returns early with Failure set, before Ok is set.
TSimulation TPetabModel::Simulate(const std::vector<double>& values, TModelRun& worker) const {
    TSimulation result;
    const size_t count = problem_.Measurements.size();
    result.Values.assign(count, std::numeric_limits<double>::quiet_NaN());
    result.Sigmas.assign(count, std::numeric_limits<double>::quiet_NaN());
    TEvaluationContext context;
    context.StateValues.assign(static_cast<size_t>(slotCount_), 0.0);
    // values must follow parameter-table order and be no longer than the table, because they are
    // written into the parameter slots laid out by CompileObservables.
    for (size_t p = 0; p < values.size(); ++p)
        context.StateValues[static_cast<size_t>(parameterBase_) + p] = values[p];

    std::vector<double> initial = baseRow_;
    for (size_t p = 0; p < values.size(); ++p)
        if (parameterState_[p] >= 0) initial[static_cast<size_t>(parameterState_[p])] = values[p];

    // The initial values resolved for the estimates alone, the same for every condition
    // that sets nothing the initial assignments read: made once, at the first that needs them.
    std::vector<double> resolved;
    for (const TExperiment& e : experiments_) {
        std::vector<double> row = initial;
        // Initial assignments are evaluated for the condition the experiment starts in: the
        // preequilibration condition when there is one.
        const int first = e.Preequilibration >= 0 ? e.Preequilibration : e.Condition;
        const bool own = conditionResolves_.count(first) != 0;
        if (estimateResolves_ && !own && !resolved.empty()) {
            row = resolved;
        } else if (estimateResolves_ || own) {
            try {
                ResolveAssignments(first, values, row);
            } catch (const Error& error) {
                result.Failure = error.what();
                return result;
            }
            if (!own) resolved = row;
        }
        // After preequilibration, the main condition's settings are applied on top of the steady
        // state.
        if (e.Preequilibration >= 0) {
            Apply(conditionSettings_[static_cast<size_t>(e.Preequilibration)], values, row);
            if (!RunToSteadyState(worker, row, result.Runs, result.Failure)) return result;
        }
        Apply(conditionSettings_[static_cast<size_t>(e.Condition)], values, row);
        row[0] = 0.0;

        // The states at each measured time: one run over a grid that holds every time.
        std::map<double, std::vector<double>> states;
        if (!e.Times.empty()) {
            const double end = e.Times.back();
            // When all times are 0, the start row is used directly and no run is made.
            if (end == 0.0) {
                states[0.0] = row;
            } else {
                // The coarsest grid through 0 whose points meet every time.
                double step = end;
                // A Euclid's algorithm on doubles, with remainders within 1e-9·end of 0 or of b
                // treated as exact. Times [0, 2.5, 10]: t=0 leaves step 10, and t=2.5 gives
                // fmod(10, 2.5)=0, so step 2.5 and 4 points. Times [3, 10] give step 1 and 10
                // points.
                for (double t : e.Times) {
                    double a = step, b = t;
                    while (b > 1e-9 * end) {
                        double r = std::fmod(a, b);
                        if (r > b - 1e-9 * end) r = 0.0;
                        a = b;
                        b = r;
                    }
                    step = a;
                }
                int points = static_cast<int>(std::lround(end / step));
                // With the cap, grid points may miss some times, which the interpolation below
                // covers.
                if (points > 20000) points = 20000;
                worker.Dataset().Numerical.MaxStepSize = end;
                ++result.Runs;
                if (worker.Run(row, {}, end, points) != 0) {
                    result.Failure = "the simulation of condition '" +
                                     problem_.Conditions[static_cast<size_t>(e.Condition)].Id +
                                     "' failed (calculation error code " +
                                     std::to_string(worker.ErrorCode()) + ")";
                    return result;
                }
                const TCalculationData& data = worker.Data();
                for (double t : e.Times) {
                    // The row at the time, or the line between the rows around it.
                    int j = 1;
                    // j becomes the first row at or after t, limited to the last row. The value is
                    // interpolated linearly between rows j-1 and j, and rows with equal times take
                    // row j.
                    while (j < data.RowCount - 1 && data.GetCalcValue(0, 0, j) < t)
                        ++j;
                    double t0 = data.GetCalcValue(0, 0, j - 1), t1 = data.GetCalcValue(0, 0, j);
                    std::vector<double> x(row.size());
                    for (size_t i = 0; i < row.size(); ++i) {
                        double y0 = data.GetCalcValue(0, static_cast<int>(i), j - 1);
                        double y1 = data.GetCalcValue(0, static_cast<int>(i), j);
                        x[i] = t1 == t0 ? y1 : y0 + (y1 - y0) * (t - t0) / (t1 - t0);
                    }
                    // Time is set to exactly t, because measurements look their state up by this
                    // key with states.at(m.Time).
                    x[0] = t;
                    states[t] = std::move(x);
                }
            }
        }
        if (e.SteadyState) {
            // The steady-state run starts from the condition's start row, not from the last time
            // point. It is keyed by infinity, matching the measurements' infinite time.
            std::vector<double> steady = row;
            if (!RunToSteadyState(worker, steady, result.Runs, result.Failure)) return result;
            steady[0] = std::numeric_limits<double>::infinity();
            states[steady[0]] = std::move(steady);
        }

        for (int k : e.Measurements) {
            const TMeasurement& m = problem_.Measurements[static_cast<size_t>(k)];
            const std::vector<double>& x = states.at(m.Time);
            for (int i = 0; i <= stateCount_; ++i)
                context.StateValues[static_cast<size_t>(i)] = x[static_cast<size_t>(i)];
            auto fill = [&](const std::vector<std::string>& list, int base) {
                for (size_t n = 0; n < list.size(); ++n) {
                    // A placeholder value is either a number from the table, or the value of the
                    // parameter named there. That name must be a table parameter.
                    auto number = ParseTableNumber(list[n]);
                    context.StateValues[static_cast<size_t>(base) + n] =
                        number ? *number
                               : values[static_cast<size_t>(problem_.ParameterIndex(list[n]))];
                }
            };
            fill(m.ObservableParameters, placeholderBase_);
            fill(m.NoiseParameters, noisePlaceholderBase_);
            const TCompiledObservable& o =
                observables_[static_cast<size_t>(measurementObservable_[static_cast<size_t>(k)])];
            try {
                double y = Evaluate(o.Formula, context);
                // The observable value is stored before the noise formula runs, so sigma can read
                // the observable's own id.
                context.StateValues[static_cast<size_t>(observableSlot_)] = y;
                result.Values[static_cast<size_t>(k)] = y;
                result.Sigmas[static_cast<size_t>(k)] = Evaluate(o.Noise, context);
            } catch (const NumericError&) {
                // A formula that cannot be evaluated here leaves NaN: no likelihood.
            }
        }
    }
    result.Ok = true;
    return result;
}

namespace {

double Transformed(TScale scale, double v) {
    // Natural log, log10, or the value unchanged. A non-positive value gives -inf or NaN, which
    // passes on into the likelihood.
    return scale == TScale::Log ? std::log(v) : scale == TScale::Log10 ? std::log10(v) : v;
}

} // namespace

namespace {

// The transformation's Jacobian in the density of a measured value: the log of the
// derivative of the transformation there (0 for lin).
double TransformationJacobian(TScale transformation, double value) {
    if (transformation == TScale::Log) return std::log(value);
    if (transformation == TScale::Log10) return std::log(value * std::numbers::ln10);
    return 0.0;
}

} // namespace

// Measurements without a value (NaN) are skipped, and each measurement's observable must exist.
// Example, normal noise on a linear scale with y=3, h=1, s=2: 0.5·log(8π) + 0.5·1² ≈ 2.112.
// Laplace noise adds log(2s) + |y-h|/s instead.
double NegativeLogLikelihood(const TProblem& problem, const std::vector<double>& simulated,
                             const std::vector<double>& sigmas) {
    double nll = 0.0;
    for (size_t k = 0; k < problem.Measurements.size(); ++k) {
        const TMeasurement& m = problem.Measurements[k];
        const TObservable& o = *problem.FindObservable(m.ObservableId);
        if (std::isnan(m.Value)) continue;
        const double y = Transformed(o.Transformation, m.Value);
        const double h = Transformed(o.Transformation, simulated[k]);
        const double s = sigmas[k];
        // The density of the measurement itself: the transformation's Jacobian.
        const double jacobian = TransformationJacobian(o.Transformation, m.Value);
        if (o.Distribution == TNoise::Normal)
            nll += 0.5 * std::log(2.0 * std::numbers::pi * s * s) +
                   0.5 * ((y - h) / s) * ((y - h) / s) + jacobian;
        else
            nll += std::log(2.0 * s) + std::fabs(y - h) / s + jacobian;
    }
    return nll;
}

// An empty text means every observable has normal noise. Otherwise the first Laplace observable is
// named.
std::string SumOfSquaresRefusal(const TProblem& problem) {
    for (const TObservable& o : problem.Observables)
        if (o.Distribution != TNoise::Normal)
            return "the observable '" + o.Id +
                   "' has Laplace noise: its negative log-likelihood is not a sum of squares";
    return "";
}

// Half the sum of squared residuals plus constant equals NegativeLogLikelihood for normal noise.
// Each measurement gives r = (y-h)/s, and the constant takes ½·log 2π and the Jacobian. When sigma
// varies, log s cannot sit in the constant. An extra residual √(2·log s + offset) then contributes
// log s + offset/2 through its half square, and the offset/2 is taken back from constant. Each
// measurement with a value yields one or two residuals.
bool Residuals(const TProblem& problem, const std::vector<double>& simulated,
               const std::vector<double>& sigmas, const std::vector<bool>& noiseVaries,
               std::vector<double>& residuals, double& constant) {
    residuals.clear();
    constant = 0.0;
    bool ok = true;
    for (size_t k = 0; k < problem.Measurements.size(); ++k) {
        const TMeasurement& m = problem.Measurements[k];
        if (std::isnan(m.Value)) continue;
        const TObservable& o = *problem.FindObservable(m.ObservableId);
        const double s = sigmas[k];
        const double r =
            (Transformed(o.Transformation, m.Value) - Transformed(o.Transformation, simulated[k])) /
            s;
        // ok turns false on a non-finite residual or a sigma that is not positive. A negative
        // square also clears ok, and it is entered as 0 so the vector stays the same length.
        ok = ok && std::isfinite(r) && s > 0.0;
        residuals.push_back(r);
        // The normal density's 1 / sqrt(2 pi) and the transformation's Jacobian.
        constant += 0.5 * std::log(2.0 * std::numbers::pi) +
                    TransformationJacobian(o.Transformation, m.Value);
        if (noiseVaries[k]) {
            const double square = 2.0 * std::log(s) + NoiseResidualOffset;
            ok = ok && square >= 0.0 && std::isfinite(square);
            residuals.push_back(square >= 0.0 ? std::sqrt(square) : 0.0);
            constant -= 0.5 * NoiseResidualOffset;
        } else {
            constant += std::log(s);
        }
    }
    return ok;
}

// Unweighted: the squared differences on the transformed scale, with sigmas ignored. Measurements
// without a value are skipped.
double SumOfSquaredResiduals(const TProblem& problem, const std::vector<double>& simulated) {
    double sum = 0.0;
    for (size_t k = 0; k < problem.Measurements.size(); ++k) {
        const TMeasurement& m = problem.Measurements[k];
        const TObservable& o = *problem.FindObservable(m.ObservableId);
        if (std::isnan(m.Value)) continue;
        double r =
            Transformed(o.Transformation, m.Value) - Transformed(o.Transformation, simulated[k]);
        sum += r * r;
    }
    return sum;
}

} // namespace kr::petab
