#include "engine/ModelBuild.h"

#include "engine/CompiledModelCache.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/InterruptCleanup.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kr {

namespace {

// How often the thread beside the run looks whether the build in another process has ended.
constexpr int HelperPollMilliseconds = 10;
// How long a run goes on before its build starts beside it. A run that ends sooner is over
// before a compile could serve it, and anything beside it (a thread, the helper's start, the
// compiler at idle priority) slows it on a machine of few processors: its build starts when it
// ends (HandOver).
constexpr std::chrono::seconds HelperStartDelay{1};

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
    if (helperProcess_ > 0) {
        interrupt_cleanup::Forget(helperTicket_);
        ReapInBackground(helperProcess_);
    }
}

void TModelBuild::FinishAfterRun(std::filesystem::path helper,
                                 const std::atomic<bool>* interrupted) {
    finishAfterRun_ = true;
    helper_ = std::move(helper);
    if (interrupted) interrupted_ = interrupted;
}

bool TModelBuild::HandOver() {
    {
        std::lock_guard lock(mutex_);
        // Never beside a run (built in the calling thread or taken from the cache), or ended
        // here already.
        if (!pending_.exchange(false) && !thread_.joinable()) return false;
        if (!thread_.joinable()) {
            // The run ended before its build was due.
            stop_.Raise();
            return StartAfterRun();
        }
    }
    Stop();
    // A build on a thread of this object is stopped with it; so is one that has ended.
    if (!inHelper_ || Ready()) return false;
    if (helperProcess_ > 0) {
        // The build is the helper's own now: no signal to this program ends it any more.
        interrupt_cleanup::Forget(helperTicket_);
        ReapInBackground(helperProcess_);
        helperProcess_ = -1;
    }
    handedOver_.store(true);
    return true;
}

bool TModelBuild::StartAfterRun() {
    if ((interrupted_ && interrupted_->load()) || !sources_.Failure.empty() || !cache_->Usable())
        return false;
    const std::filesystem::path helper =
        helper_.empty() ? BuildHelperBeside("/proc/self/exe") : helper_;
    if (helper.empty()) return false;
    const std::string digest = LockDigest();
    TCompiledModelCache::TBuildLock lock = cache_->LockBuild(digest);
    if (lock.State == TCompiledModelCache::TLockState::Unavailable) return false;
    if (lock.State == TCompiledModelCache::TLockState::Held) {
        // Kept meanwhile by another program's build (checked again by the helper)?
        bool kept = true;
        for (const TModelSources::Unit& unit : sources_.Units) {
            std::optional<std::string> key = cache_->KnownKey(unit.Source, unit.Arguments);
            std::error_code ec;
            kept = kept && key && std::filesystem::exists(cache_->EntryPath(*key), ec);
        }
        const pid_t process = kept ? -1 : StartHelper(helper, lock.Descriptor, digest);
        // A helper started holds the lock until its build ends and removes it then; without
        // one, nothing is built under the lock and it goes now.
        if (process < 0) cache_->RemoveBuildLock(digest, lock.Descriptor);
        ::close(lock.Descriptor);
        if (process < 0) return false;
        ReapInBackground(process);
    }
    // Built by the helper just started, or by another program's under way.
    handedOver_.store(true);
    return true;
}

void TModelBuild::Build() {
    report_ = BuildModelSources(sources_, folder_.path(), timeLimit_,
                                {cache_.get(), &stop_, interrupted_});
    ready_.store(true, std::memory_order_release);
}

// Builds the model under its build lock, so that runs of one model at once compile it once:
// while another program holds the lock, this one waits for it to end and then finds the
// libraries in the cache (or builds them itself after that build failed).
void TModelBuild::BuildOnce() {
    if (!cache_ || !cache_->Usable() || !sources_.Failure.empty()) {
        Build();
        return;
    }
    const std::string digest = LockDigest();
    for (;;) {
        TCompiledModelCache::TBuildLock lock = cache_->LockBuild(digest);
        if (lock.State == TCompiledModelCache::TLockState::Held) {
            Build();
            cache_->RemoveBuildLock(digest, lock.Descriptor);
            ::close(lock.Descriptor);
            return;
        }
        pollfd stop{stop_.Descriptor(), POLLIN, 0};
        if (lock.State == TCompiledModelCache::TLockState::Unavailable ||
            (interrupted_ && interrupted_->load()) ||
            ::poll(&stop, 1, HelperPollMilliseconds) > 0) {
            // Without a lock to wait for, or stopped: the build reports what it can.
            Build();
            return;
        }
    }
}

std::string TModelBuild::LockDigest() const {
    std::string text = "kinorax model build\n";
    for (const TModelSources::Unit& unit : sources_.Units) {
        text += unit.Name;
        for (const std::string& argument : unit.Arguments) {
            text += '\0';
            text += argument;
        }
        text += '\n';
        text += unit.Source;
    }
    return ContentDigest(text);
}

bool TModelBuild::TakeFromCache() {
    if (!cache_ || !sources_.Failure.empty()) return false;
    std::vector<std::string> libraries;
    for (const TModelSources::Unit& unit : sources_.Units) {
        // Never asks the compiler: a build notes its identity before it keeps a library.
        std::optional<std::string> key = cache_->KnownKey(unit.Source, unit.Arguments);
        std::optional<std::string> kept = key ? cache_->Find(*key) : std::nullopt;
        if (!kept) return false;
        libraries.push_back(std::move(*kept));
    }
    try {
        for (size_t u = 0; u < libraries.size(); ++u)
            WriteWorkFile(folder_.path() / (sources_.Units[u].Name + ".so"), libraries[u]);
    } catch (const Error&) {
        return false;
    }
    return true;
}

bool TModelBuild::FromCache() {
    std::lock_guard lock(mutex_);
    if (started_ || !TakeFromCache()) return false;
    started_ = true;
    report_.Attempted = true;
    report_.Built = true;
    report_.CacheHits = static_cast<int>(sources_.Units.size());
    ready_.store(true, std::memory_order_release);
    return true;
}

pid_t TModelBuild::StartHelper(const std::filesystem::path& helper, int lock,
                               const std::string& digest) {
    std::optional<std::filesystem::path> job = cache_->MakeBuildFolder();
    if (!job) return -1;
    // The helper works in "/": its folders are given whole.
    std::error_code ec;
    const std::filesystem::path cacheFolder =
        std::filesystem::absolute(cache_->Folder(), ec).lexically_normal();
    job = std::filesystem::absolute(*job, ec).lexically_normal();
    // The helper's arguments: the lock it holds, its folder, the cache and its limit, the time
    // limit, then for each library its name, the number of compiler arguments and these; the
    // sources are files NAME.source in the folder. No shell sees any of it.
    std::vector<std::string> arguments = {helper.string(),
                                          "--lock",
                                          digest,
                                          job->string(),
                                          cacheFolder.string(),
                                          std::to_string(cache_->LimitBytes()),
                                          std::to_string(timeLimit_.count())};
    pid_t process = -1;
    try {
        for (const TModelSources::Unit& unit : sources_.Units) {
            WriteWorkFile(*job / (unit.Name + ".source"), unit.Source);
            arguments.push_back(unit.Name);
            arguments.push_back(std::to_string(unit.Arguments.size()));
            arguments.insert(arguments.end(), unit.Arguments.begin(), unit.Arguments.end());
        }
        process = StartBackground(arguments, lock);
    } catch (const Error&) {
        process = -1;
    }
    if (process < 0) std::filesystem::remove_all(*job, ec);
    return process;
}

void TModelBuild::BuildInHelper(const std::filesystem::path& given) {
    const auto start = std::chrono::steady_clock::now();
    const std::filesystem::path helper =
        given.empty() ? BuildHelperBeside("/proc/self/exe") : given;
    if (helper.empty() || !sources_.Failure.empty() || !cache_->Usable()) {
        Build();
        return;
    }
    const std::string digest = LockDigest();
    TCompileReport report;
    report.Attempted = true;
    const int units = static_cast<int>(sources_.Units.size());
    for (;;) {
        if (helperProcess_ > 0) {
            int status = 0;
            const pid_t ended = ::waitpid(helperProcess_, &status, WNOHANG);
            if (ended == helperProcess_ || (ended < 0 && errno != EINTR)) {
                interrupt_cleanup::Forget(helperTicket_);
                helperProcess_ = -1;
                const bool failed = ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1;
                if (TakeFromCache()) {
                    report.Built = true;
                    report.CompilerRuns = units;
                } else if (failed) {
                    report.Reason =
                        "the compiler failed on the model (in " + helper.filename().string() + ")";
                } else {
                    // Ended without keeping the libraries (a signal, a cache that cannot keep
                    // them): no fault of the model or the compiler.
                    report.Stopped = true;
                }
                break;
            }
        } else if (interrupted_ && interrupted_->load()) {
            report.Stopped = true;
            break;
        } else {
            TCompiledModelCache::TBuildLock lock = cache_->LockBuild(digest);
            if (lock.State == TCompiledModelCache::TLockState::Held) {
                // Kept meanwhile by a build that has just ended?
                if (TakeFromCache()) {
                    cache_->RemoveBuildLock(digest, lock.Descriptor);
                    ::close(lock.Descriptor);
                    report.Built = true;
                    report.CacheHits = units;
                    break;
                }
                helperProcess_ = StartHelper(helper, lock.Descriptor, digest);
                if (helperProcess_ > 0)
                    helperTicket_ = interrupt_cleanup::RememberProcess(helperProcess_);
                if (helperProcess_ < 0) {
                    // Built here, the lock held meanwhile.
                    RunAtIdlePriority();
                    Build();
                    cache_->RemoveBuildLock(digest, lock.Descriptor);
                    ::close(lock.Descriptor);
                    return;
                }
                ::close(lock.Descriptor);
            } else if (lock.State == TCompiledModelCache::TLockState::Unavailable) {
                RunAtIdlePriority();
                Build();
                return;
            }
            // Busy: another program builds the model; its libraries are there when its lock goes.
        }
        pollfd stop{stop_.Descriptor(), POLLIN, 0};
        if (::poll(&stop, 1, HelperPollMilliseconds) > 0) return; // the run has ended
    }
    report.Milliseconds =
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
    report_ = report;
    ready_.store(true, std::memory_order_release);
}

void TModelBuild::Run() {
    {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
    }
    BuildOnce();
}

void TModelBuild::Start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    if (finishAfterRun_ && cache_ && !(interrupted_ && interrupted_->load())) {
        inHelper_ = true;
        dueAt_ = std::chrono::steady_clock::now() + HelperStartDelay;
        pending_.store(true);
        return;
    }
    thread_ = std::thread([this] {
        // Per thread on Linux, and inherited by the compiler started from this thread.
        RunAtIdlePriority();
        BuildOnce();
    });
}

void TModelBuild::Tick() {
    if (pending_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() >= dueAt_)
        Launch();
}

void TModelBuild::Launch() {
    std::lock_guard lock(mutex_);
    if (!pending_.exchange(false)) return;
    thread_ = std::thread([this, helper = helper_] { BuildInHelper(helper); });
}

void TModelBuild::Wait() {
    Launch();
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
    pending.Detached = handedOver_.load();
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
            build_->Tick();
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
