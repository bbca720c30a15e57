#pragma once

#include "engine/CodeGenerator.h"
#include "engine/CompiledModel.h"
#include "engine/ModelFunctions.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace kr {

class TChangeConditions;
class TCompiledModelCache;
class TOptions;
struct TMathematicalModel;

// One build of a model's libraries into a private work folder (kept while the object
// lives), either in the calling thread or beside the run. The sources and compiler arguments
// are taken when the object is made, so the build reads nothing a run changes. Beside a run
// with a cache (FinishAfterRun), the build is a process of the build helper of its own at idle
// priority, started after the run's first second (or when a shorter run ends), which keeps the
// libraries in the cache; a thread of this object waits for it and takes them from there. That
// process goes on when the run ends first, so the next run finds the model in the cache, and only
// one such build of a model runs at a time: a run that finds one under way waits for its libraries
// instead of starting another. Without a cache the build runs on a thread of this object, stopped
// with its compiler when the object goes.
class TModelBuild {
public:
    // Raises Error when the work folder cannot be made.
    TModelBuild(const TMathematicalModel& model, const TChangeConditions& conditions,
                const TOptions& options, const std::filesystem::path& workBase,
                std::shared_ptr<TCompiledModelCache> cache, std::chrono::milliseconds timeLimit);
    ~TModelBuild();
    TModelBuild(const TModelBuild&) = delete;
    TModelBuild& operator=(const TModelBuild&) = delete;

    // Takes every library from the cache now, in this thread, when it holds them all: the
    // build is then ready (and true is returned) without a compiler run.
    bool FromCache();
    // Builds now, in this thread (nothing when the build was started already).
    void Run();
    // Builds beside the run at idle scheduling priority: in a process of the build helper when
    // the build may go on after the run (started by Tick once the run has gone on for a second,
    // or by HandOver when it ends sooner), else on a thread of its own.
    void Start();
    // Called by the run at each evaluation: starts a build that has become due.
    void Tick();
    // True once the build has ended, built or not; safe from any thread.
    bool Ready() const { return ready_.load(std::memory_order_acquire); }
    // Waits for the build (building now when it was never started).
    void Wait();
    // Stops a running build (its compiler is killed) and waits for its thread.
    void Stop();

    // Lets a build beside the run go on after it: Start builds in a process of `helper`
    // (BuildHelperBeside the running program when empty) in a folder of the cache, which keeps
    // the libraries there. Only with a usable cache, and not once `interrupted` (when given)
    // is raised; a signal that raises it ends that process too.
    void FinishAfterRun(std::filesystem::path helper = {},
                        const std::atomic<bool>* interrupted = nullptr);
    // Once `interrupted` is raised (the program was asked to end), no compiler is started.
    void InterruptedBy(const std::atomic<bool>* interrupted) { interrupted_ = interrupted; }
    // Ends the build beside the run: one in a process of its own (this program's or another's)
    // goes on after the run (the report then says Detached; true is returned), one on a thread
    // of this object is stopped.
    bool HandOver();

    // The final report once Ready; before, a report that says the build is pending.
    TCompileReport Report() const;
    const std::filesystem::path& Folder() const { return folder_.path(); }
    const TModelSources& Sources() const { return sources_; }

    // How many right-hand sides the first run to take the compiled functions had
    // evaluated before it did, or -1 while none has.
    long FirstSwitch() const { return firstSwitch_.load(); }
    void RecordSwitch(long evaluations);

private:
    void Build();
    void BuildOnce();
    // The thread beside the run that has the build made by a process of the helper (this
    // program's, or another program's that holds the model's lock) and takes its libraries.
    void BuildInHelper(const std::filesystem::path& helper);
    // Takes every library from the cache into the work folder; false when one is missing.
    bool TakeFromCache();
    // Starts the helper on the held lock; its process id, or -1.
    pid_t StartHelper(const std::filesystem::path& helper, int lock, const std::string& digest);
    std::string LockDigest() const;
    // Starts the build of a run that ended before it was due (HandOver); true when a build
    // goes on after the run.
    bool StartAfterRun();
    // Starts the thread of a build in the helper that is still to start.
    void Launch();

    TModelSources sources_;
    TPrivateFolder folder_;
    std::shared_ptr<TCompiledModelCache> cache_;
    std::chrono::milliseconds timeLimit_;
    TProcessStop stop_;
    std::mutex mutex_; // guards starting the build
    bool started_ = false;
    std::thread thread_;
    TCompileReport report_; // written once, before ready_
    bool finishAfterRun_ = false;
    std::filesystem::path helper_;
    const std::atomic<bool>* interrupted_ = nullptr;
    bool inHelper_ = false;            // the build is a process of the helper
    std::atomic<bool> pending_{false}; // in the helper, not yet started
    std::chrono::steady_clock::time_point dueAt_{};
    std::atomic<bool> handedOver_{false};
    pid_t helperProcess_ = -1; // this program's helper, not yet reaped
    int helperTicket_ = -1;    // for interrupt_cleanup
    std::atomic<bool> ready_{false};
    std::atomic<long> firstSwitch_{-1};
};

// The model functions of a run whose compiled libraries are still being built: the
// interpreter evaluates until the build is ready, then the compiled functions take over at
// the next right-hand side. Both give the same doubles, so the moment of the switch leaves
// the run's numbers as they are; the switch is made only when the compiled right-hand side
// at that state equals the interpreter's to the last bit, otherwise the run stays
// interpreted. A failed build leaves the run interpreted.
class TSwitchingModelFunctions : public TModelFunctions {
public:
    TSwitchingModelFunctions(TModelFunctions& interpreter, std::shared_ptr<TModelBuild> build,
                             const TChangeConditions& conditions);

    // For tests: the switch comes at the `evaluation`-th right-hand side of this object,
    // waiting there for the build, instead of whenever the build is ready.
    void SwitchAt(long evaluation) { switchAt_ = evaluation; }
    bool Switched() const { return compiled_ != nullptr; }

    void Derivatives(const std::vector<double>& state, std::vector<double>& params,
                     std::vector<double>& rates, std::vector<double>& f,
                     TEvaluationPlace& place) override;
    void AlgebraicRules(const std::vector<double>& state, std::vector<double>& params,
                        std::vector<double>& rates, std::vector<double>& values,
                        TEvaluationPlace& place) override {
        Current().AlgebraicRules(state, params, rates, values, place);
    }
    double AlgebraicRule(int rule, const std::vector<double>& state, std::vector<double>& params,
                         std::vector<double>& rates, TEvaluationPlace& place) override {
        return Current().AlgebraicRule(rule, state, params, rates, place);
    }
    // The interpreter's one ordered pass while it evaluates (otherwise the caller would make
    // its repeated passes over all rules, a first run slower than an interpreted one).
    bool AlgebraicRulesInOrder(std::vector<double>& state, std::vector<double>& params,
                               std::vector<double>& rates, const std::vector<int>& order,
                               const std::vector<int>& targets, double (*settle)(double),
                               TEvaluationPlace& place) override {
        return Current().AlgebraicRulesInOrder(state, params, rates, order, targets, settle, place);
    }
    void Events(const std::vector<double>& state, std::vector<double>& params,
                std::vector<double>& rates, std::vector<double>& triggers,
                std::vector<double>& values, std::vector<double>& elses) override {
        Current().Events(state, params, rates, triggers, values, elses);
    }
    double EventValue(int event, EventExpression which, const std::vector<double>& state,
                      std::vector<double>& params, std::vector<double>& rates) override {
        return Current().EventValue(event, which, state, params, rates);
    }
    void BeginRun(bool useRandSeed, int randSeed) override;
    bool UsesRandomNumbers() const override { return interpreter_.UsesRandomNumbers(); }

private:
    TModelFunctions& Current() {
        return compiled_ ? static_cast<TModelFunctions&>(*compiled_) : interpreter_;
    }
    void SwitchAfter(const std::vector<double>& state, const std::vector<double>& params,
                     const std::vector<double>& rates, const std::vector<double>& f);

    TModelFunctions& interpreter_;
    std::shared_ptr<TModelBuild> build_;
    const TChangeConditions& conditions_;
    std::unique_ptr<TCompiledModelFunctions> compiled_;
    bool settled_ = false; // switched, or for good interpreted
    long evaluations_ = 0;
    long switchAt_ = -1;
    bool useRandSeed_ = false;
    int randSeed_ = 0;
};

} // namespace kr
