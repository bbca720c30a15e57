/*
 * Builds the part of a PEtab problem that the estimation windows can fit and records a reason for
 * each part left out. PrepareWindowsProblem chooses the simulation conditions that share one
 * model, and writes the SBML text with the table's nominal values and the first chosen condition's
 * settings. FillWindowsProblem, given those windows and a dataset, parses that text again and
 * marks each estimated parameter that is a single step's kinetic parameter as unknown. It then
 * derives the model and builds one experiment sheet per condition from its measurements. Both
 * functions append to LeftOut, and LeftOutMessage turns that list into text.
 */
#include "exchange/petab/PetabWindows.h"

#include "analyses/TimeCourse.h"
#include "engine/ConfigurationDataset.h"
#include "exchange/SBMLImport.h"
#include "exchange/petab/PetabModel.h"
#include "expression/RandomGenerator.h"
#include "platform/Errors.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace kr::petab {

namespace {

std::string Trimmed(std::string text) {
    // For text that is all blanks, find_first_not_of gives npos and erase(0, npos) clears it;
    // find_last_not_of then gives npos, and npos + 1 wraps to 0, so the second erase leaves it
    // empty.
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text;
}

// The identifiers a MathML element reads.
void CollectReads(pugi::xml_node node, std::set<std::string>& ids) {
    // Matching on local-name() finds ci elements at any depth whatever their namespace prefix;
    // their content is trimmed because MathML often pads it with blanks.
    for (pugi::xpath_node ci : node.select_nodes(".//*[local-name()='ci']"))
        ids.insert(Trimmed(ci.node().child_value()));
}

// What the model's elements read, as far as the windows' fit depends on it.
struct TModelReads {
    std::set<std::string> Parameters, Species;
    std::vector<std::set<std::string>> Reactions; // global ids each kinetic law reads
    std::set<std::string> Elsewhere; // read or set by rules, events, initial assignments
};

TModelReads ReadModel(const pugi::xml_document& document) {
    TModelReads reads;
    pugi::xml_node model = document.child("sbml").child("model");
    for (pugi::xml_node p : model.child("listOfParameters").children("parameter"))
        reads.Parameters.insert(p.attribute("id").value());
    for (pugi::xml_node s : model.child("listOfSpecies").children("species"))
        reads.Species.insert(s.attribute("id").value());
    for (pugi::xml_node r : model.child("listOfReactions").children("reaction")) {
        std::set<std::string> ids, locals;
        pugi::xml_node law = r.child("kineticLaw");
        // Both list names are searched, so a local parameter under either one shadows a global id
        // of the same name, and the global one is not counted as read by this law.
        for (const char* list : {"listOfParameters", "listOfLocalParameters"})
            for (pugi::xml_node p : law.child(list).children())
                locals.insert(p.attribute("id").value());
        CollectReads(law.child("math"), ids);
        for (const std::string& l : locals)
            ids.erase(l);
        // Reactions keeps the file's reaction order, and FillWindowsProblem relies on that index
        // to find the matching step.
        reads.Reactions.push_back(std::move(ids));
    }
    for (pugi::xml_node rule : model.child("listOfRules").children()) {
        reads.Elsewhere.insert(rule.attribute("variable").value());
        CollectReads(rule, reads.Elsewhere);
    }
    for (pugi::xml_node a : model.child("listOfInitialAssignments").children()) {
        reads.Elsewhere.insert(a.attribute("symbol").value());
        CollectReads(a, reads.Elsewhere);
    }
    for (pugi::xml_node e : model.child("listOfEvents").children()) {
        // Collecting from the whole event covers its trigger, delay and assignment maths at once.
        CollectReads(e, reads.Elsewhere);
        for (pugi::xml_node a : e.child("listOfEventAssignments").children())
            reads.Elsewhere.insert(a.attribute("variable").value());
    }
    return reads;
}

pugi::xml_document LoadModel(const TProblem& problem) {
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_file(problem.SBMLFile.c_str());
    // A parse failure is raised with the SBML file's name and pugixml's description of the fault.
    if (!parsed)
        throw TPetabError(problem.SBMLFile.filename().string() + ": " + parsed.description());
    return document;
}

// The model with the parameter table's nominal values and the condition's settings.
std::string ModelText(const TProblem& problem, const std::string& conditionId) {
    // Table values are written only for ids that are model parameters; the condition's cells then
    // override them, a number directly and a parameter id by its nominal value, while cells that
    // are neither are skipped.
    pugi::xml_document document = LoadModel(problem);
    std::map<std::string, double> values;
    pugi::xml_node model = document.child("sbml").child("model");
    for (pugi::xml_node p : model.child("listOfParameters").children("parameter"))
        if (const TParameter* entry = problem.FindParameter(p.attribute("id").value()))
            values[entry->Id] = entry->Nominal;
    if (const TCondition* condition = problem.FindCondition(conditionId))
        for (const TConditionValue& v : condition->Values) {
            if (auto number = ParseTableNumber(v.Text))
                values[v.Target] = *number;
            else if (const TParameter* p = problem.FindParameter(v.Text))
                values[v.Target] = p->Nominal;
        }
    WriteValues(document, values);
    std::ostringstream out;
    // format_raw writes the document without indentation or added line breaks.
    document.save(out, "", pugi::format_raw);
    return out.str();
}

std::string Count(size_t n, const char* one, const char* many) {
    // Gives "1 measurement", "0 measurements", "3 measurements".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Measurements(size_t n) {
    return Count(n, "measurement", "measurements");
}

// The initial values of a condition as the estimation windows' first row: the model
// imported with the condition's values and derived aside.
std::vector<std::string> InitialRow(const TProblem& problem, const std::string& condition,
                                    SBMLParameterMode mode,
                                    const std::vector<std::string>& columns) {
    // The import runs in a scratch dataset with a recording interaction, so its messages stay out
    // of view, and a fixed seed of 1 makes it repeatable; any failure returns an empty row, which
    // FillWindowsProblem reports as uncalculated initial values.
    RecordingInteraction quiet;
    TConfigurationDataset scratch(quiet);
    TSBMLInformation information;
    TRandomGenerator random(1);
    TSBMLImportResult imported =
        ImportSBMLText(ModelText(problem, condition), problem.SBMLFile.filename().string(), mode,
                       scratch.Scheme, information, random);
    if (!imported.Ok) return {};
    scratch.NormalizeCompartments();
    if (!scratch.DeriveModel()) return {};
    const TMathematicalModel& model = scratch.Model;
    // The condition's own model must give exactly the windows' columns, time plus one per
    // reactant, or its values would land in the wrong columns of the sheet.
    if (model.ReactantCount + 1 != static_cast<int>(columns.size()) ||
        !std::equal(columns.begin(), columns.end(), model.VariableNames.begin()))
        return {};
    TCalculationData& data = scratch.CalcData;
    // One run with the time column and one per reactant is allocated before WriteInitialValues
    // fills run 0.
    data.RunCount = 1;
    data.ColumnCount = model.ReactantCount + 1;
    data.ColumnNames = model.VariableNames;
    data.AllocateCalcData();
    WriteInitialValues(scratch, 0);
    // The row starts at time 0 and then holds each column's value from run 0, point 0.
    std::vector<std::string> row{"0"};
    for (int c = 1; c < data.ColumnCount; ++c)
        row.push_back(FormatGeneral(data.GetCalcValue(0, c, 0)));
    return row;
}

} // namespace

TWindowsProblem PrepareWindowsProblem(const TProblem& problem) {
    TWindowsProblem windows;
    windows.SBMLFileName = problem.SBMLFile.filename().string();
    const TModelReads reads = ReadModel(LoadModel(problem));
    std::set<std::string> estimated;
    for (const TParameter& p : problem.Parameters)
        if (p.Estimate) estimated.insert(p.Id);

    // Pre-equilibrated measurements, and the simulation conditions in order of use.
    std::map<std::pair<std::string, std::string>, size_t> preequilibrated;
    std::vector<std::string> candidates;
    std::map<std::string, size_t> measured;
    // Pre-equilibrated measurements are only counted per (pre-equilibration, condition) pair; the
    // others are counted per condition, with candidates in order of first use: measurements in c2,
    // c1, c2 give candidates c2, c1 with counts 2 and 1.
    for (const TMeasurement& m : problem.Measurements) {
        if (!m.PreequilibrationId.empty()) {
            ++preequilibrated[{m.PreequilibrationId, m.ConditionId}];
            continue;
        }
        if (!measured.count(m.ConditionId)) candidates.push_back(m.ConditionId);
        ++measured[m.ConditionId];
    }
    // The map sorts the pairs, so these reasons come ordered by pre-equilibration id and then by
    // condition id.
    for (const auto& [pair, n] : preequilibrated)
        windows.LeftOut.push_back(
            "condition " + pair.second + " after the pre-equilibration condition " + pair.first +
            " (" + Measurements(n) +
            "): the windows start every time course at time 0 from its sheet's first row");

    // A condition fits when it sets no quantity to an estimated parameter; beside the
    // first it fits when it sets the same parameters and compartments (one model), its
    // species' initial values going into its own sheet.
    auto estimatedSetting = [&](const TCondition* c) -> std::string {
        // Returns the first cell whose text is an estimated parameter's id; a condition not found
        // sets nothing.
        if (c)
            for (const TConditionValue& v : c->Values)
                if (estimated.count(v.Text)) return v.Text;
        return {};
    };
    // Species targets are left out of the comparison because each sheet's first row carries its
    // own initial values: against a base setting k1=2 and S=5, a condition setting k1=2 and S=10
    // is kept, while one setting k1=3 is left out.
    auto modelSettings = [&](const TCondition* c) {
        std::set<std::pair<std::string, std::string>> settings;
        if (c)
            for (const TConditionValue& v : c->Values)
                if (!reads.Species.count(v.Target)) settings.insert({v.Target, v.Text});
        return settings;
    };
    const TCondition* base = nullptr;
    // haveBase is kept apart from base because the first kept condition's pointer may be null,
    // which both lambdas treat as setting nothing.
    bool haveBase = false;
    for (const std::string& id : candidates) {
        const TCondition* c = problem.FindCondition(id);
        if (std::string p = estimatedSetting(c); !p.empty()) {
            windows.LeftOut.push_back("condition " + id + " (" + Measurements(measured[id]) +
                                      "): it sets a quantity to the estimated parameter " + p);
            continue;
        }
        if (!haveBase) {
            base = c;
            haveBase = true;
            windows.Conditions.push_back(id);
        } else if (modelSettings(c) != modelSettings(base)) {
            windows.LeftOut.push_back(
                "condition " + id + " (" + Measurements(measured[id]) +
                "): it sets model parameters or compartments otherwise than condition " +
                windows.Conditions.front() + ", and the windows simulate one model");
        } else {
            windows.Conditions.push_back(id);
        }
    }
    // Non-species settings agree across the kept conditions, so the first one's settings describe
    // the model for all; with none kept, an empty id goes in.
    windows.SBMLText =
        ModelText(problem, windows.Conditions.empty() ? std::string() : windows.Conditions[0]);
    return windows;
}

void FillWindowsProblem(const TProblem& problem, TWindowsProblem& windows,
                        TConfigurationDataset& dataset, SBMLParameterMode mode) {
    pugi::xml_document document;
    document.load_string(windows.SBMLText.c_str());
    // The text is parsed again so that the reads match the model text the windows hold, with the
    // chosen condition's values written in.
    const TModelReads reads = ReadModel(document);
    TReactionScheme& scheme = dataset.Scheme;
    // The reaction at index r in the model is matched with the step at index r of the scheme's
    // first layer.
    const std::vector<std::unique_ptr<TReaction>>* steps =
        scheme.Layers.empty() ? nullptr : &scheme.Layers.front()->Reactions;

    // Each estimated parameter fits when it is a kinetic parameter of one reaction step:
    // the windows then change that step's copy, and nothing else reads the parameter.
    std::vector<TWindowsUnknown> unknowns;
    for (const TParameter& p : problem.Parameters) {
        if (!p.Estimate) continue;
        // Each parameter is tested in turn, and only the first reason it fails is recorded.
        auto leave = [&](const std::string& why) {
            windows.LeftOut.push_back("estimated parameter " + p.Id + ": " + why);
        };
        if (!reads.Parameters.count(p.Id)) {
            leave("not a parameter of the model (it belongs to observable or noise formulas)");
            continue;
        }
        if (reads.Elsewhere.count(p.Id)) {
            leave("a rule, event or initial assignment of the model reads it");
            continue;
        }
        std::string setBy;
        for (const std::string& id : windows.Conditions)
            if (const TCondition* c = problem.FindCondition(id))
                for (const TConditionValue& v : c->Values)
                    if (v.Target == p.Id && setBy.empty()) setBy = id;
        if (!setBy.empty()) {
            leave("condition " + setBy + " sets it");
            continue;
        }
        std::vector<size_t> readers;
        for (size_t r = 0; r < reads.Reactions.size(); ++r)
            if (reads.Reactions[r].count(p.Id)) readers.push_back(r);
        // Exactly one kinetic law must read it, since marking one step's copy unknown would leave
        // other readers on the fixed value.
        if (readers.size() != 1) {
            leave(readers.empty() ? "no reaction reads it"
                                  : std::to_string(readers.size()) +
                                        " reactions read it, and each step holds its own copy");
            continue;
        }
        TReaction* step =
            steps && readers[0] < steps->size() ? (*steps)[readers[0]].get() : nullptr;
        TKineticVariable* variable = nullptr;
        std::string name;
        // For a mass-action step the first local parameter is taken as its rate constant, named by
        // the step's symbol; otherwise the local parameter "G_" plus the id is looked up and named
        // step:local.
        if (step && step->symbolClass() == SymbolClass::MassAction &&
            !step->LocalParameters.empty()) {
            variable = &step->LocalParameters[0];
            name = step->SymbolName;
        } else if (step) {
            const int local = step->findParameter("G_" + p.Id);
            if (local >= 0) {
                variable = &step->LocalParameters[static_cast<size_t>(local)];
                name = step->SymbolName + ":" + variable->Name;
            }
        }
        if (!variable) {
            leave("the import made it no kinetic parameter of its reaction step");
            continue;
        }
        variable->Value = "unknown";
        // A search space reaching below 0 needs a parameter that may be negative.
        if (p.Lower < 0) variable->AllowMinusQuantity = true;
        // Bounds come from SearchBounds: Lower 0 and Upper 10 give a search range of 1e-5 to 10.
        const auto [lower, upper] = p.SearchBounds();
        unknowns.push_back({p.Id, name, p.Nominal, lower, upper});
    }

    dataset.NormalizeCompartments();
    if (!dataset.DeriveModel()) throw Error(windows.SBMLFileName + ": the model cannot be derived");
    const TMathematicalModel& model = dataset.Model;
    // Unknowns follow the derived model's order, and any the derived model does not list are
    // dropped.
    for (const std::string& name : model.UnknownParameters)
        for (const TWindowsUnknown& u : unknowns)
            if (u.Name == name) windows.Unknowns.push_back(u);

    // Columns by the ids of the model: a name renamed for a clash keeps its id before ":".
    const std::vector<std::string> columns(model.VariableNames.begin(),
                                           model.VariableNames.begin() + model.ReactantCount + 1);
    // Column 0 is time and gets no entry; emplace keeps the first mapping, so a prefix before ":"
    // never displaces a column already mapped under that name.
    std::map<std::string, int> columnOf;
    for (int c = 1; c < static_cast<int>(columns.size()); ++c) {
        columnOf.emplace(columns[c], c);
        if (size_t colon = columns[c].find(':'); colon != std::string::npos)
            columnOf.emplace(columns[c].substr(0, colon), c);
    }

    std::map<std::string, size_t> unreadable, transformed;
    size_t steady = 0, negative = 0, used = 0;
    for (const std::string& condition : windows.Conditions) {
        std::vector<std::string> first = InitialRow(problem, condition, mode, columns);
        std::vector<std::pair<double, std::pair<int, double>>> points; // time, column, value
        size_t count = 0;
        for (const TMeasurement& m : problem.Measurements) {
            // Same filter as the counting in PrepareWindowsProblem, so these counts match the
            // conditions' measurement numbers.
            if (!m.PreequilibrationId.empty() || m.ConditionId != condition) continue;
            ++count;
            const TObservable* o = problem.FindObservable(m.ObservableId);
            // The observable's formula must be exactly a column name or the id before its ":".
            // Each measurement is counted under the first reason that applies, in the order
            // unreadable, transformed, steady state, negative.
            auto column = columnOf.find(Trimmed(o->Formula));
            if (column == columnOf.end())
                ++unreadable[o->Id];
            else if (o->Transformation != TScale::Lin)
                ++transformed[o->Id];
            else if (!std::isfinite(m.Time))
                ++steady;
            else if (m.Value < 0)
                ++negative;
            else
                points.push_back({m.Time, {column->second, m.Value}});
        }
        // The condition is reported only after its measurements are counted, so the message
        // carries their number.
        if (first.empty()) {
            windows.LeftOut.push_back("condition " + condition + " (" + Measurements(count) +
                                      "): its initial values could not be calculated");
            continue;
        }
        // A sheet of initial values alone adds nothing to the objective.
        if (points.empty()) continue;
        used += points.size();
        // The stable sort keeps file order among equal times, so repeated values of one column
        // fill rows in file order.
        std::stable_sort(points.begin(), points.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        TExperimentSheet sheet;
        // Sheet names hold up to 30 characters and differ from each other.
        sheet.Name = condition.substr(0, 30);
        // A clashing name is cut short enough to take "~n": a second condition sharing the first
        // 30 characters becomes its first 28 characters plus "~2", and n counts up until the name
        // is free.
        for (int n = 2;
             std::any_of(windows.Sheets.begin(), windows.Sheets.end(),
                         [&](const TExperimentSheet& s) { return s.Name == sheet.Name; });
             ++n)
            sheet.Name =
                condition.substr(0, 30 - std::to_string(n).size() - 1) + "~" + std::to_string(n);
        sheet.Header = columns;
        sheet.Rows.push_back(first);
        // Measurements at one time fill one row; a repeated one opens a further row.
        for (size_t i = 0; i < points.size();) {
            size_t j = i;
            while (j < points.size() && points[j].first == points[i].first)
                ++j;
            std::vector<std::vector<std::string>> rows;
            std::map<int, size_t> taken;
            for (size_t k = i; k < j; ++k) {
                const auto [column, value] = points[k].second;
                // taken counts the values already placed per column at this time, which is the row
                // the next value for that column goes to.
                const size_t r = taken[column]++;
                if (r == rows.size()) {
                    rows.emplace_back(columns.size());
                    rows.back()[0] = FormatGeneral(points[i].first);
                }
                rows[r][static_cast<size_t>(column)] = FormatGeneral(value);
            }
            for (auto& row : rows)
                sheet.Rows.push_back(std::move(row));
            i = j;
        }
        windows.Sheets.push_back(std::move(sheet));
    }
    // The maps sort these reasons by observable id, once over all conditions.
    for (const auto& [id, n] : unreadable)
        windows.LeftOut.push_back("observable " + id + " (" + Measurements(n) +
                                  "): its formula \"" + problem.FindObservable(id)->Formula +
                                  "\" is not a species or parameter symbol of the model");
    for (const auto& [id, n] : transformed)
        windows.LeftOut.push_back(
            "observable " + id + " (" + Measurements(n) + "): its " +
            ScaleName(problem.FindObservable(id)->Transformation) +
            " transformation; the windows compare measurements on a linear scale");
    if (steady) windows.LeftOut.push_back(Measurements(steady) + " at steady state (time inf)");
    if (negative)
        windows.LeftOut.push_back(Measurements(negative) +
                                  " below 0, which the experiment sheets do not take");
    // The noise-model reason is added only when some measurement went into a sheet.
    if (used)
        windows.LeftOut.push_back(
            "the noise model: the windows minimise the average relative deviation from the "
            "measurements, not the negative log-likelihood");
}

std::string LeftOutMessage(const TWindowsProblem& windows, const std::string& yamlFile) {
    // Nothing left out gives an empty message.
    if (windows.LeftOut.empty()) return {};
    constexpr size_t Shown = 20;
    // At most Shown reasons are listed and the rest only counted; each line starts with "\r\n" and
    // ends with a tab.
    std::string text = "\r\nThe estimation windows hold only a part of the PEtab problem " +
                       yamlFile + ".\t\r\nLeft out:\t";
    for (size_t i = 0; i < windows.LeftOut.size() && i < Shown; ++i)
        text += "\r\n- " + windows.LeftOut[i] + "\t";
    if (windows.LeftOut.size() > Shown)
        text += "\r\n- and " + std::to_string(windows.LeftOut.size() - Shown) + " more\t";
    return text + "\r\nThe whole problem is fitted by: kinorax-cli petab " + yamlFile +
           " estimate\t";
}

} // namespace kr::petab
