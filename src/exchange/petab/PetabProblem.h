#pragma once

#include "exchange/petab/PetabTables.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kr::petab {

enum class TScale { Lin, Log, Log10 };
enum class TNoise { Normal, Laplace };

struct TParameter {
    std::string Id;
    TScale Scale = TScale::Lin;
    double Lower = 0.0, Upper = 0.0; // linear scale; NaN when not given
    double Nominal = 0.0;            // linear scale
    bool Estimate = false;
    int Row = 0; // file row

    // The bounds as the estimation methods and windows take them: neither takes a bound of
    // 0, which PEtab ranges often start from, so it is moved just inside the range.
    std::pair<double, double> SearchBounds() const {
        const double inside = 1e-6 * (Upper - Lower);
        return {Lower == 0.0 ? inside : Lower, Upper == 0.0 ? -inside : Upper};
    }
};

// One cell of the condition table that sets a model quantity: a number or a parameter id.
struct TConditionValue {
    std::string Target; // the column: a model parameter, species or compartment
    std::string Text;
    int Row = 0;
};

struct TCondition {
    std::string Id;
    std::vector<TConditionValue> Values; // empty and NaN cells left out
};

struct TObservable {
    std::string Id;
    std::string Formula, NoiseFormula;
    TScale Transformation = TScale::Lin;
    TNoise Distribution = TNoise::Normal;
    int Row = 0;
};

struct TMeasurement {
    std::string ObservableId, PreequilibrationId, ConditionId;
    double Value = 0.0;
    double Time = 0.0; // infinity: at steady state
    std::vector<std::string> ObservableParameters, NoiseParameters;
    std::string DatasetId, ReplicateId;
    std::string ObservableParametersText, NoiseParametersText;
    std::string File; // the measurement file and row, for messages
    int Row = 0;
};

// A problem as its YAML file and tables state it. Ids are checked against each other
// here; against the model when it is bound (TPetabModel).
struct TProblem {
    std::filesystem::path YamlFile;
    std::filesystem::path SBMLFile;
    std::vector<std::filesystem::path> Files; // every file the problem is read from
    std::string ParameterFile, ConditionFile, ObservableFile;

    std::vector<TParameter> Parameters;
    std::vector<TCondition> Conditions;
    std::vector<std::string> ConditionColumns; // the quantities the condition table sets
    std::vector<TObservable> Observables;
    std::vector<TMeasurement> Measurements;

    const TParameter* FindParameter(const std::string& id) const;
    const TCondition* FindCondition(const std::string& id) const;
    const TObservable* FindObservable(const std::string& id) const;
    int ParameterIndex(const std::string& id) const;
};

// Reads the YAML file and the tables it names (relative to its folder). Raises
// TPetabError naming the file, row and column of the first fault.
TProblem ReadProblem(const std::filesystem::path& yamlFile);

// Reads a parameter table (the problem's own or one given to replace its values).
std::vector<TParameter> ReadParameterTable(const std::filesystem::path& path);

// Value on the parameter's scale and back.
double ToScale(TScale scale, double linear);
double FromScale(TScale scale, double scaled);
const char* ScaleName(TScale scale);

} // namespace kr::petab
