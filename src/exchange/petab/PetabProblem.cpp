/*
 * Reads a PEtab problem into a TProblem: the YAML file names one SBML, parameter, condition and
 * observable file and one or more measurement files, each is checked to exist, and each table is
 * parsed row by row with its cells validated. A fault in a cell goes to the table's Fail with its
 * row and column, and a fault in the YAML file becomes a TPetabError naming the key. Once all
 * tables are read, the ids one table uses from another are checked. ToScale, FromScale and
 * ScaleName convert values and names between the linear scale and the log scales.
 */
#include "exchange/petab/PetabProblem.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <set>

namespace kr::petab {

namespace {

// The file names under one key of the YAML file: a text or a list of texts.
std::vector<std::string> FileList(const YAML::Node& node, const std::string& key,
                                  const std::string& yamlName) {
    std::vector<std::string> files;
    YAML::Node value = node[key];
    // A missing key yields an empty list, and the caller decides whether that is a fault.
    if (!value) return files;
    try {
        if (value.IsScalar())
            files.push_back(value.as<std::string>());
        else if (value.IsSequence())
            for (const auto& item : value)
                files.push_back(item.as<std::string>());
        else
            throw TPetabError(yamlName + ": '" + key + "' is neither a file name nor a list");
    } catch (const YAML::Exception& e) {
        // A conversion error from yaml-cpp, such as a map entry where a text is expected, is
        // reported with the key that held it.
        throw TPetabError(yamlName + ": '" + key + "': " + e.what());
    }
    return files;
}

// Exactly one file must be named, either as a plain text or as a list of one; "a.tsv" and
// ["a.tsv"] are both accepted.
std::string OneFile(const YAML::Node& node, const std::string& key, const std::string& yamlName) {
    std::vector<std::string> files = FileList(node, key, yamlName);
    if (files.empty()) throw TPetabError(yamlName + ": no '" + key + "' given");
    if (files.size() > 1)
        throw TPetabError(yamlName + ": '" + key +
                          "' lists several files; one file of each kind is read");
    return files.front();
}

TScale ParseScale(const TTable& t, size_t r, int column, bool transformation) {
    const std::string& text = t.Cell(r, column);
    // An empty cell means the linear scale, so a missing optional transformation column gives Lin.
    if (text.empty() || text == "lin") return TScale::Lin;
    if (text == "log") return TScale::Log;
    if (text == "log10") return TScale::Log10;
    t.Fail(r, column,
           "'" + text + "' is not a " + (transformation ? "transformation" : "scale") +
               " (lin, log or log10)");
}

// NaN is always refused. Infinities pass only when `finite` is false, which lets a measurement
// time of inf through.
double NumberCell(const TTable& t, size_t r, int column, bool finite) {
    const std::string& text = t.Cell(r, column);
    auto v = ParseTableNumber(text);
    if (!v || std::isnan(*v) || (finite && !std::isfinite(*v)))
        t.Fail(r, column, "'" + text + "' is not a number");
    return *v;
}

// The first character must be a letter or underscore and the rest letters, digits or underscores:
// "k_1" and "_x" pass, while "1k", "k-1" and "" fail.
bool IsIdentifier(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Each id must be valid and appear only once, so the Find functions' first match is the only
// match.
void CheckIdColumn(const TTable& t, int column) {
    std::set<std::string> seen;
    for (size_t r = 0; r < t.Rows.size(); ++r) {
        const std::string& id = t.Cell(r, column);
        if (!IsIdentifier(id)) t.Fail(r, column, "'" + id + "' is not a valid id");
        if (!seen.insert(id).second) t.Fail(r, column, "'" + id + "' is given twice");
    }
}

std::vector<TCondition> ReadConditions(const TTable& t) {
    int id = t.RequiredColumn("conditionId");
    CheckIdColumn(t, id);
    std::vector<TCondition> conditions;
    for (size_t r = 0; r < t.Rows.size(); ++r) {
        TCondition c;
        c.Id = t.Cell(r, id);
        for (int k = 0; k < static_cast<int>(t.Header.size()); ++k) {
            // Every column other than the id and conditionName names a model quantity that the
            // condition sets.
            if (k == id || t.Header[static_cast<size_t>(k)] == "conditionName") continue;
            const std::string& text = t.Cell(r, k);
            // Cells that IsEmptyValue accepts leave that quantity untouched for this condition.
            if (IsEmptyValue(text)) continue;
            // Here an identifier is only checked for form; ReadProblem later checks that it is in
            // the parameter table.
            if (!ParseTableNumber(text) && !IsIdentifier(text))
                t.Fail(r, k, "'" + text + "' is neither a number nor a parameter id");
            // The column header becomes the target, and the source line is kept for error
            // messages.
            c.Values.push_back({t.Header[static_cast<size_t>(k)], text, t.Lines[r]});
        }
        conditions.push_back(std::move(c));
    }
    return conditions;
}

std::vector<TObservable> ReadObservables(const TTable& t) {
    int id = t.RequiredColumn("observableId");
    int formula = t.RequiredColumn("observableFormula");
    int noise = t.RequiredColumn("noiseFormula");
    // The transformation and distribution columns are optional; an empty cell gives lin and
    // normal.
    int transformation = t.Column("observableTransformation");
    int distribution = t.Column("noiseDistribution");
    CheckIdColumn(t, id);
    std::vector<TObservable> observables;
    for (size_t r = 0; r < t.Rows.size(); ++r) {
        TObservable o;
        o.Id = t.Cell(r, id);
        o.Formula = t.Cell(r, formula);
        o.NoiseFormula = t.Cell(r, noise);
        o.Row = t.Lines[r];
        if (o.Formula.empty()) t.Fail(r, formula, "no formula given");
        if (o.NoiseFormula.empty()) t.Fail(r, noise, "no formula given");
        o.Transformation = ParseScale(t, r, transformation, true);
        const std::string& d = t.Cell(r, distribution);
        if (d.empty() || d == "normal")
            o.Distribution = TNoise::Normal;
        else if (d == "laplace")
            o.Distribution = TNoise::Laplace;
        else
            t.Fail(r, distribution, "'" + d + "' is not a noise distribution (normal or laplace)");
        observables.push_back(std::move(o));
    }
    return observables;
}

// Appends to `into`, so rows from several measurement files collect in one vector in file order.
void ReadMeasurements(const TTable& t, std::vector<TMeasurement>& into) {
    int observable = t.RequiredColumn("observableId");
    int preequilibration = t.Column("preequilibrationConditionId");
    int condition = t.RequiredColumn("simulationConditionId");
    int measurement = t.RequiredColumn("measurement");
    int time = t.RequiredColumn("time");
    int observableParameters = t.Column("observableParameters");
    int noiseParameters = t.Column("noiseParameters");
    int dataset = t.Column("datasetId");
    int replicate = t.Column("replicateId");
    for (size_t r = 0; r < t.Rows.size(); ++r) {
        TMeasurement m;
        m.ObservableId = t.Cell(r, observable);
        // An empty preequilibration cell means the measurement has no pre-equilibration.
        m.PreequilibrationId = t.Cell(r, preequilibration);
        m.ConditionId = t.Cell(r, condition);
        if (m.ConditionId.empty()) t.Fail(r, condition, "no condition given");
        m.Value = NumberCell(t, r, measurement, false);
        m.Time = NumberCell(t, r, time, false);
        // Positive infinity passes and marks a steady-state measurement; any negative time is
        // refused.
        if (m.Time < 0 || (std::isinf(m.Time) && m.Time < 0))
            t.Fail(r, time, "the time " + t.Cell(r, time) + " is negative");
        m.ObservableParametersText = t.Cell(r, observableParameters);
        m.NoiseParametersText = t.Cell(r, noiseParameters);
        m.ObservableParameters = SplitValues(m.ObservableParametersText);
        m.NoiseParameters = SplitValues(m.NoiseParametersText);
        // Each entry of both parameter lists must be a number or an id. Whether the id is in the
        // parameter table is checked in ReadProblem once all tables are read.
        for (auto* list : {&m.ObservableParameters, &m.NoiseParameters})
            for (const std::string& v : *list)
                if (!ParseTableNumber(v) && !IsIdentifier(v))
                    t.Fail(r,
                           list == &m.ObservableParameters ? observableParameters : noiseParameters,
                           "'" + v + "' is neither a number nor a parameter id");
        m.DatasetId = t.Cell(r, dataset);
        m.ReplicateId = t.Cell(r, replicate);
        // The measurement keeps its own file and line so that later cross-table errors point into
        // the right measurement file.
        m.File = t.File;
        m.Row = t.Lines[r];
        into.push_back(std::move(m));
    }
}

} // namespace

std::vector<TParameter> ReadParameterTable(const std::filesystem::path& path) {
    TTable t = TTable::Read(path);
    int id = t.RequiredColumn("parameterId");
    int scale = t.RequiredColumn("parameterScale");
    int lower = t.RequiredColumn("lowerBound");
    int upper = t.RequiredColumn("upperBound");
    int nominal = t.RequiredColumn("nominalValue");
    int estimate = t.RequiredColumn("estimate");
    CheckIdColumn(t, id);
    std::vector<TParameter> parameters;
    for (size_t r = 0; r < t.Rows.size(); ++r) {
        TParameter p;
        p.Id = t.Cell(r, id);
        p.Row = t.Lines[r];
        p.Scale = ParseScale(t, r, scale, false);
        const std::string& e = t.Cell(r, estimate);
        // Only the exact texts "0" and "1" are accepted; "true" or "1.0" fail.
        if (e != "0" && e != "1") t.Fail(r, estimate, "'" + e + "' is neither 0 nor 1");
        p.Estimate = e == "1";
        p.Nominal = NumberCell(t, r, nominal, true);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Bounds are read when the parameter is estimated or the cell is filled; otherwise they
        // are NaN. NaN fails every comparison below, so a fixed parameter without bounds passes
        // all checks.
        p.Lower = p.Estimate || !t.Cell(r, lower).empty() ? NumberCell(t, r, lower, false) : nan;
        p.Upper = p.Estimate || !t.Cell(r, upper).empty() ? NumberCell(t, r, upper, false) : nan;
        if (p.Estimate) {
            if (!std::isfinite(p.Lower)) t.Fail(r, lower, "an estimated parameter needs a bound");
            if (!std::isfinite(p.Upper)) t.Fail(r, upper, "an estimated parameter needs a bound");
            // An estimated parameter needs a strictly positive interval; equal bounds such as 1
            // and 1 are refused.
            if (p.Lower >= p.Upper) t.Fail(r, upper, "the upper bound is not above the lower");
        } else if (p.Lower > p.Upper) {
            t.Fail(r, upper, "the upper bound is below the lower");
        }
        if (p.Scale != TScale::Lin) {
            // A log scale holds positive values only. A nominal value of 0 stands for
            // minus infinity on the scale (a reaction switched off), as published problems
            // use it; a negative one has no place on the scale at all.
            if (p.Lower <= 0)
                t.Fail(r, lower, "a bound of a parameter on log scale must be positive");
            if (p.Upper <= 0)
                t.Fail(r, upper, "a bound of a parameter on log scale must be positive");
            // A nominal value of 0 passes here, and ToScale maps it to minus infinity (log of 0).
            if (p.Nominal < 0)
                t.Fail(r, nominal, "a parameter on log scale cannot have a negative value");
        }
        parameters.push_back(p);
    }
    return parameters;
}

// A linear search that returns a pointer into Parameters; it stays valid only while that vector is
// not changed.
const TParameter* TProblem::FindParameter(const std::string& id) const {
    for (const auto& p : Parameters)
        if (p.Id == id) return &p;
    return nullptr;
}
int TProblem::ParameterIndex(const std::string& id) const {
    for (size_t i = 0; i < Parameters.size(); ++i)
        if (Parameters[i].Id == id) return static_cast<int>(i);
    return -1;
}
const TCondition* TProblem::FindCondition(const std::string& id) const {
    for (const auto& c : Conditions)
        if (c.Id == id) return &c;
    return nullptr;
}
const TObservable* TProblem::FindObservable(const std::string& id) const {
    for (const auto& o : Observables)
        if (o.Id == id) return &o;
    return nullptr;
}

TProblem ReadProblem(const std::filesystem::path& yamlFile) {
    TProblem problem;
    problem.YamlFile = yamlFile;
    const std::string yamlName = yamlFile.filename().string();
    std::error_code ec;
    // A missing file and a directory give different messages, and `ec` keeps a filesystem error
    // from throwing.
    if (!std::filesystem::is_regular_file(yamlFile, ec))
        throw TPetabError(
            yamlFile.string() + ": " +
            (std::filesystem::exists(yamlFile, ec) ? "not a regular file" : "no such file"));
    YAML::Node root;
    try {
        root = YAML::LoadFile(yamlFile.string());
    } catch (const YAML::Exception& e) {
        throw TPetabError(yamlName + ": " + e.what());
    }
    if (!root.IsMap()) throw TPetabError(yamlName + ": not a PEtab problem file");
    std::string version;
    try {
        if (root["format_version"]) version = root["format_version"].as<std::string>();
    } catch (const YAML::Exception& e) {
        throw TPetabError(yamlName + ": format_version: " + e.what());
    }
    // An absent format_version leaves `version` empty and is refused like any other version.
    if (version != "1" && version != "1.0.0")
        throw TPetabError(yamlName + ": format version '" + version +
                          "' is not read (version 1 is)");
    YAML::Node problems = root["problems"];
    if (!problems || !problems.IsSequence() || problems.size() != 1)
        throw TPetabError(yamlName + ": 'problems' must list exactly one problem");
    YAML::Node p = problems[0];
    const std::filesystem::path folder = yamlFile.parent_path();
    // Every file name is taken relative to the folder of the YAML file, not the working directory.
    auto path = [&folder](const std::string& name) { return folder / name; };

    // Only the SBML path is stored joined with the folder. The other file fields keep the names as
    // written, and each use joins them through `path`.
    problem.SBMLFile = path(OneFile(p, "sbml_files", yamlName));
    // The parameter file is read from the root of the YAML document, while the other kinds come
    // from the single entry under 'problems'.
    problem.ParameterFile = OneFile(root, "parameter_file", yamlName);
    problem.ConditionFile = OneFile(p, "condition_files", yamlName);
    problem.ObservableFile = OneFile(p, "observable_files", yamlName);
    std::vector<std::string> measurementFiles = FileList(p, "measurement_files", yamlName);
    // Several measurement files are allowed, unlike the other kinds; their rows are concatenated.
    if (measurementFiles.empty()) throw TPetabError(yamlName + ": no 'measurement_files' given");
    // A file the problem names but that is not there is reported with the YAML key that
    // names it, so that a typo in the problem file is found where it was made.
    auto requireFile = [&](const std::string& key, const std::filesystem::path& file) {
        // Every named file is checked before any table is read, so a missing file is reported
        // ahead of a fault inside an earlier table.
        if (std::filesystem::is_regular_file(file, ec)) return;
        throw TPetabError(
            yamlName + ", '" + key + "': " + file.string() + ": " +
            (std::filesystem::exists(file, ec) ? "not a regular file" : "no such file"));
    };
    requireFile("sbml_files", problem.SBMLFile);
    requireFile("parameter_file", path(problem.ParameterFile));
    requireFile("condition_files", path(problem.ConditionFile));
    requireFile("observable_files", path(problem.ObservableFile));
    for (const std::string& file : measurementFiles)
        requireFile("measurement_files", path(file));
    // Files lists the YAML, SBML, parameter, condition and observable files in that order; the
    // measurement files are appended by the loop below.
    problem.Files = {yamlFile, problem.SBMLFile, path(problem.ParameterFile),
                     path(problem.ConditionFile), path(problem.ObservableFile)};

    problem.Parameters = ReadParameterTable(path(problem.ParameterFile));
    {
        // The condition table is kept in scope long enough to read its header, so that
        // ConditionColumns lists the columns even when no row fills them.
        TTable conditions = TTable::Read(path(problem.ConditionFile));
        problem.Conditions = ReadConditions(conditions);
        for (const std::string& column : conditions.Header)
            if (column != "conditionId" && column != "conditionName")
                problem.ConditionColumns.push_back(column);
    }
    problem.Observables = ReadObservables(TTable::Read(path(problem.ObservableFile)));
    for (const std::string& file : measurementFiles) {
        problem.Files.push_back(path(file));
        ReadMeasurements(TTable::Read(path(file)), problem.Measurements);
    }

    // Ids between the tables.
    for (const TMeasurement& m : problem.Measurements) {
        // Each measurement must name an existing observable and simulation condition, plus a
        // pre-equilibration condition when one is given.
        if (!problem.FindObservable(m.ObservableId))
            throw TPetabError(m.File, m.Row, "observableId",
                              "unknown observable '" + m.ObservableId + "'");
        if (!problem.FindCondition(m.ConditionId))
            throw TPetabError(m.File, m.Row, "simulationConditionId",
                              "unknown condition '" + m.ConditionId + "'");
        if (!m.PreequilibrationId.empty() && !problem.FindCondition(m.PreequilibrationId))
            throw TPetabError(m.File, m.Row, "preequilibrationConditionId",
                              "unknown condition '" + m.PreequilibrationId + "'");
        for (const auto& [list, column] :
             {std::pair{&m.ObservableParameters, "observableParameters"},
              std::pair{&m.NoiseParameters, "noiseParameters"}})
            for (const std::string& v : *list)
                if (!ParseTableNumber(v) && !problem.FindParameter(v))
                    throw TPetabError(m.File, m.Row, column,
                                      "'" + v + "' is not in the parameter table");
    }
    // A condition cell that is not a number must name a table parameter; the error uses the
    // condition file and the cell's own line and column.
    for (const TCondition& c : problem.Conditions)
        for (const TConditionValue& v : c.Values)
            if (!ParseTableNumber(v.Text) && !problem.FindParameter(v.Text))
                throw TPetabError(problem.ConditionFile, v.Row, v.Target,
                                  "'" + v.Text + "' is not in the parameter table");
    return problem;
}

// The argument is expected to be positive on a log scale. For example, Log10 of 100 gives 2, and
// Log of 0 gives minus infinity.
double ToScale(TScale scale, double linear) {
    switch (scale) {
    case TScale::Log:
        return std::log(linear);
    case TScale::Log10:
        return std::log10(linear);
    default:
        return linear;
    }
}

// Inverts ToScale: FromScale(Log10, 2) gives 100 and FromScale(Log, 0) gives 1.
double FromScale(TScale scale, double scaled) {
    switch (scale) {
    case TScale::Log:
        return std::exp(scaled);
    case TScale::Log10:
        return std::pow(10.0, scaled);
    default:
        return scaled;
    }
}

const char* ScaleName(TScale scale) {
    switch (scale) {
    case TScale::Log:
        return "log";
    case TScale::Log10:
        return "log10";
    default:
        // Lin and any other value read as "lin", matching ParseScale's reading of an empty cell.
        return "lin";
    }
}

} // namespace kr::petab
