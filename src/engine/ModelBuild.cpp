#include "engine/ModelBuild.h"

#include "engine/CompiledModelCache.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"

#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace kr {

namespace {

// Scheduling priority of a build beside a run: the compiler takes what the run leaves.
constexpr int BuildNiceness = 10;

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

TModelBuild::TModelBuild(const TMathematicalModel& model, const TChangeConditions& conditions,
                         const TOptions& options, const std::filesystem::path& workBase,
                         std::shared_ptr<TCompiledModelCache> cache,
                         std::chrono::milliseconds timeLimit)
    : sources_(GenerateModelSources(model, conditions, options)), folder_(workBase, "run-"),
      cache_(std::move(cache)), timeLimit_(timeLimit) {}

TModelBuild::~TModelBuild() {
    if (finishAfterRun_) HandOver();
    Stop();
}

void TModelBuild::FinishAfterRun(std::filesystem::path helper,
                                 const std::atomic<bool>* interrupted) {
    finishAfterRun_ = true;
    helper_ = std::move(helper);
    interrupted_ = interrupted;
}

bool TModelBuild::HandOver() {
    {
        std::lock_guard lock(mutex_);
        // Never beside a run (built in the calling thread or taken from the cache), or ended
        // here already.
        if (!thread_.joinable()) return false;
    }
    Stop();
    // Only a build that the stop ended goes on: one that was done meanwhile has its libraries
    // kept already, and one that failed would fail again.
    if (!finishAfterRun_ || (interrupted_ && interrupted_->load()) || !report_.Stopped || !cache_ ||
        !cache_->Usable())
        return false;
    const std::filesystem::path helper =
        helper_.empty() ? BuildHelperBeside("/proc/self/exe") : helper_;
    if (helper.empty()) return false;
    std::optional<std::filesystem::path> job = cache_->MakeBuildFolder();
    if (!job) return false;
    // The helper works in "/": its folders are given whole.
    std::error_code ec;
    const std::filesystem::path cacheFolder =
        std::filesystem::absolute(cache_->Folder(), ec).lexically_normal();
    job = std::filesystem::absolute(*job, ec).lexically_normal();
    // The helper's arguments: its folder, the cache and its limit, the time limit, then for
    // each library its name, the number of compiler arguments and these; the sources are
    // files NAME.source in the folder. No shell sees any of it.
    std::vector<std::string> arguments = {helper.string(), job->string(), cacheFolder.string(),
                                          std::to_string(cache_->LimitBytes()),
                                          std::to_string(timeLimit_.count())};
    bool started = false;
    try {
        for (const TModelSources::Unit& unit : sources_.Units) {
            WriteFileAtomically(*job / (unit.Name + ".source"), unit.Source);
            arguments.push_back(unit.Name);
            arguments.push_back(std::to_string(unit.Arguments.size()));
            arguments.insert(arguments.end(), unit.Arguments.begin(), unit.Arguments.end());
        }
        started = StartDetached(arguments, BuildNiceness);
    } catch (const Error&) {
        started = false;
    }
    if (!started) {
        std::filesystem::remove_all(*job, ec);
        return false;
    }
    report_.Detached = true;
    return true;
}

void TModelBuild::Build() {
    report_ = BuildModelSources(sources_, folder_.path(), timeLimit_, {cache_.get(), &stop_});
    ready_.store(true, std::memory_order_release);
}

bool TModelBuild::FromCache() {
    std::lock_guard lock(mutex_);
    if (started_ || !cache_ || !sources_.Failure.empty()) return false;
    std::vector<std::string> libraries;
    for (const TModelSources::Unit& unit : sources_.Units) {
        std::optional<std::string> kept = cache_->Find(cache_->Key(unit.Source, unit.Arguments));
        if (!kept) return false;
        libraries.push_back(std::move(*kept));
    }
    try {
        for (size_t u = 0; u < libraries.size(); ++u)
            WriteFileAtomically(folder_.path() / (sources_.Units[u].Name + ".so"), libraries[u]);
    } catch (const Error&) {
        return false;
    }
    started_ = true;
    report_.Attempted = true;
    report_.Built = true;
    report_.CacheHits = static_cast<int>(libraries.size());
    ready_.store(true, std::memory_order_release);
    return true;
}

void TModelBuild::Run() {
    {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
    }
    Build();
}

void TModelBuild::Start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] {
        // Per thread on Linux, and inherited by the compiler started from this thread.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), BuildNiceness);
        Build();
    });
}

void TModelBuild::Wait() {
    Run();
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
}

void TModelBuild::Stop() {
    stop_.Raise();
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
}

TCompileReport TModelBuild::Report() const {
    if (Ready()) return report_;
    TCompileReport pending;
    pending.Attempted = true;
    pending.Pending = true;
    return pending;
}

void TModelBuild::RecordSwitch(long evaluations) {
    long none = -1;
    firstSwitch_.compare_exchange_strong(none, evaluations);
}

TSwitchingModelFunctions::TSwitchingModelFunctions(TModelFunctions& interpreter,
                                                   std::shared_ptr<TModelBuild> build,
                                                   const TChangeConditions& conditions)
    : interpreter_(interpreter), build_(std::move(build)), conditions_(conditions) {}

void TSwitchingModelFunctions::BeginRun(bool useRandSeed, int randSeed) {
    useRandSeed_ = useRandSeed;
    randSeed_ = randSeed;
    interpreter_.BeginRun(useRandSeed, randSeed);
    if (compiled_) compiled_->BeginRun(useRandSeed, randSeed);
}

void TSwitchingModelFunctions::Derivatives(const std::vector<double>& state,
                                           std::vector<double>& params, std::vector<double>& rates,
                                           std::vector<double>& f, TEvaluationPlace& place) {
    if (compiled_) {
        compiled_->Derivatives(state, params, rates, f, place);
        return;
    }
    bool due = false;
    if (!settled_) {
        if (switchAt_ >= 0) {
            due = evaluations_ >= switchAt_;
            if (due) build_->Wait();
        } else {
            due = build_->Ready();
        }
    }
    interpreter_.Derivatives(state, params, rates, f, place);
    if (due) SwitchAfter(state, params, rates, f);
    ++evaluations_;
}

void TSwitchingModelFunctions::SwitchAfter(const std::vector<double>& state,
                                           const std::vector<double>& params,
                                           const std::vector<double>& rates,
                                           const std::vector<double>& f) {
    settled_ = true;
    if (!build_->Report().Built) return;
    auto compiled = std::make_unique<TCompiledModelFunctions>(interpreter_);
    compiled->Load(build_->Folder(), build_->Sources(), conditions_);
    if (!compiled->HasSDE()) return;
    compiled->BeginRun(useRandSeed_, randSeed_);
    // The compiled right-hand side at the state just evaluated must be the interpreter's.
    std::vector<double> checkParams = params, checkRates = rates, checkF(f.size(), 0.0);
    TEvaluationPlace place;
    compiled->Derivatives(state, checkParams, checkRates, checkF, place);
    if (!SameBits(checkF, f) || !SameBits(checkRates, rates)) return;
    compiled_ = std::move(compiled);
    build_->RecordSwitch(evaluations_ + 1);
}

} // namespace kr
