#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class TChangeConditions;
class TCompiledModelCache;
class TOptions;
class TProcessStop;
struct TMathematicalModel;

inline constexpr const char* CompileErrorMessage =
    "\r\nCompile error.\t\r\nPlease check your compiler settings.\t\r\nChange to interpreter "
    "mode.\t";
inline constexpr const char* SourceWriteErrorMessage = "\r\nFile I/O Error.";

// The exported text every generated library carries: the digest of its source
// without this line, so that a loaded library can be matched with its model.
inline constexpr const char* SourceStampSymbol = "KinoRaxSourceStamp";

// A compiler that takes longer than this is stopped and the run is interpreted.
inline constexpr std::chrono::milliseconds DefaultCompileTimeLimit{std::chrono::minutes(2)};

// The generated sources and the libraries built from them in the work folder.
inline constexpr const char* SDESourceName = "SDE.c";
inline constexpr const char* ARESourceName = "ARE.c";
inline constexpr const char* EVESourceName = "EVE.c";
inline constexpr const char* SDELibraryName = "SDE.so";
inline constexpr const char* ARELibraryName = "ARE.so";
inline constexpr const char* EVELibraryName = "EVE.so";

// C sources of the derived model. CalcSDE computes every rate and right-hand
// side, CalcARE every algebraic rule target, CalcEVE every event's trigger,
// assignment and else value. Each returns -1 when a mathematics error (division
// by zero, invalid operation, overflow) occurred, else 0. Raises Error when an
// expression holds anything but the arithmetic of the kinetic expressions, so
// that no other text can reach the compiler.
std::string GenerateSDESource(const TMathematicalModel& model);
std::string GenerateARESource(const TMathematicalModel& model, const TChangeConditions& conditions);
std::string GenerateEVESource(const TMathematicalModel& model, const TChangeConditions& conditions);

// The length each array indexed by a constant in `source` must have: one more than
// the highest index written with that name ("X" -> 12 for "X[11]").
std::map<std::string, int> ArrayExtents(std::string_view source);

// The digest a source is stamped with, and the source with its stamp line appended.
std::string SourceStamp(std::string_view source);
std::string StampedSource(const std::string& source);

// What building the libraries of one model came to.
struct TCompileReport {
    bool Attempted = false; // the compiler option was on and a build was tried
    bool Built = false;     // every library the model needs was built
    std::string Reason;     // why not: the compiler's messages, a time-out, ...
    std::uint32_t Milliseconds = 0;
    int CompilerRuns = 0;  // libraries compiled
    int CacheHits = 0;     // libraries taken from the cache
    bool Stopped = false;  // the build was stopped before it was done
    bool Pending = false;  // still building beside the run
    bool Detached = false; // stopped with its run and finished by a process of its own
    // A build that failed for a reason of its own (not still running, not stopped).
    bool Failed() const { return Attempted && !Built && !Pending && !Stopped; }
};

// Where a build may find and keep its libraries, and what stops it early.
struct TBuildContext {
    TCompiledModelCache* Cache = nullptr;           // none: always compile
    const TProcessStop* Stop = nullptr;             // raised: the running compiler is killed
    const std::atomic<bool>* Interrupted = nullptr; // raised: no compiler is started any more
};

// The stamped sources a model's libraries are built from (SDE, then ARE when there are
// algebraic rules, EVE when there are events) with the compiler's arguments for each, or
// why the model cannot be written as C. Made before a build, so that the build reads
// nothing a run may change.
struct TModelSources {
    struct Unit {
        std::string Name;                   // "SDE", "ARE", "EVE"
        std::string Source;                 // stamped
        std::vector<std::string> Arguments; // compiler and arguments, no shell
    };
    std::vector<Unit> Units;
    std::string Failure;
};
TModelSources GenerateModelSources(const TMathematicalModel& model,
                                   const TChangeConditions& conditions, const TOptions& options);

// Builds the libraries of `sources` in `workFolder` as BuildCompiledModel does.
TCompileReport BuildModelSources(const TModelSources& sources,
                                 const std::filesystem::path& workFolder,
                                 std::chrono::milliseconds timeLimit = DefaultCompileTimeLimit,
                                 const TBuildContext& context = {});

// Writes and compiles SDE.c, then ARE.c when there are algebraic rules and EVE.c
// when there are events, into `workFolder` (a folder of this run alone) with the
// compiler of `options`. A compiler that has not finished within `timeLimit` (all
// units together) is stopped. A library the cache holds is taken from it instead of being
// compiled, and a compiled one is kept there. Changes no settings and shows nothing: the
// caller decides what a failure means.
TCompileReport BuildCompiledModel(const TMathematicalModel& model,
                                  const TChangeConditions& conditions, const TOptions& options,
                                  const std::filesystem::path& workFolder,
                                  std::chrono::milliseconds timeLimit = DefaultCompileTimeLimit,
                                  const TBuildContext& context = {});

} // namespace kr
