#include "analyses/ModelRun.h"

#include "document/Document.h"
#include "engine/InterpretedModel.h"
#include "platform/Errors.h"

namespace kr {

TModelRun::TModelRun(const TConfigurationDataset& source, TCompiledModelSource* compiled)
    : dataset_(std::make_unique<TConfigurationDataset>(messages_)) {
    // The copy goes through the document text, which keeps every property and
    // connection; writing renumbers symbol ids only, so the source is not changed.
    auto& scheme = const_cast<TReactionScheme&>(source.Scheme);
    std::string text = FormatDocument(scheme, source.Numerical, messages_);
    TDocumentContext context{messages_};
    if (!ReadDocumentText(dataset_->Scheme, std::move(text), context).Ok)
        throw Error("The reaction scheme cannot be copied for a worker.");
    TConfigurationDataset& ds = *dataset_;
    ds.Numerical = source.Numerical;
    ds.ExactOutputTimes = source.ExactOutputTimes;
    ds.Stepping = source.Stepping;
    ds.NormalizeCompartments();
    if (!ds.DeriveModel())
        throw Error(messages_.errors.empty() ? "The model copy cannot be derived."
                                             : messages_.errors.front());
    ds.PrepareRunConditions();
    ds.CalcData.ColumnCount = ds.Model.ReactantCount + 1;
    ds.CalcData.ColumnNames = ds.Model.VariableNames;
    interpreter_ = std::make_unique<TInterpretedModel>(ds.Model, ds.Conditions, ds.Evaluation);
    if (compiled) compiled_ = compiled->Load(ds, *interpreter_);
    ds.Conditions.Messages = &ds.UI;
}

TModelRun::~TModelRun() = default;

int TModelRun::Run(const std::vector<double>& initialRow,
                   const std::vector<std::pair<int, double>>& parameters, double endTime,
                   int plotPoints, double* timeBudget) {
    TConfigurationDataset& ds = *dataset_;
    TCalculationData& data = ds.CalcData;
    data.RunCount = 1;
    data.SetEndTime(endTime);
    data.SetPlotPoints(plotPoints);
    data.AllocateCalcData();
    for (int c = 0; c < data.StateCount() && c < static_cast<int>(initialRow.size()); ++c)
        data.SetCalcValue(0, c, initialRow[c], 0);
    SeedRandomGenerator(ds);
    TModelFunctions& functions = compiled_ ? *compiled_ : *interpreter_;
    PrepareIntegrator(ds, functions);
    TGearMethod& gear = ds.Gear;
    for (const auto& [index, value] : parameters)
        if (index >= 0 && index < static_cast<int>(gear.ParameterValues.size()))
            gear.ParameterValues[index] = value;
    gear.TimeBudget = timeBudget;
    std::atomic<bool>* abort = AbortFlag;
    const std::function<void(int)>& progress = Progress;
    gear.Progress = [abort, &progress](int percent) {
        if (abort && abort->load(std::memory_order_relaxed))
            throw AbortError("Calculation was aborted !!");
        if (progress) progress(percent);
    };
    int result = gear.RunIntegration(data, 0);
    gear.Progress = {};
    gear.TimeBudget = nullptr;
    data.CalcErrorCode = gear.ErrorCode;
    if (result == 1 && AbortFlag && AbortFlag->load()) result = 2;
    return result;
}

int TModelRun::ErrorCode() const {
    return dataset_->Gear.ErrorCode;
}
int TModelRun::TimeOuts() const {
    return dataset_->Gear.TimeOuts;
}
int TModelRun::CheckModelFailures() const {
    return dataset_->Gear.CheckModelFailures;
}

std::vector<std::unique_ptr<TModelRun>> MakeModelRuns(const TConfigurationDataset& source,
                                                      int count,
                                                      const TCompiledSourceFactory& compiled) {
    std::vector<std::unique_ptr<TModelRun>> runs;
    for (int w = 0; w < std::max(count, 1); ++w) {
        std::unique_ptr<TCompiledModelSource> src = compiled ? compiled(w) : nullptr;
        runs.push_back(std::make_unique<TModelRun>(source, src.get()));
    }
    return runs;
}

} // namespace kr
