#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace kr {

class TChangeConditions;
class TOptions;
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
};

// Writes and compiles SDE.c, then ARE.c when there are algebraic rules and EVE.c
// when there are events, into `workFolder` (a folder of this run alone) with the
// compiler of `options`. A compiler that has not finished within `timeLimit` (all
// units together) is stopped. Changes no settings and shows nothing: the caller
// decides what a failure means.
TCompileReport BuildCompiledModel(const TMathematicalModel& model,
                                  const TChangeConditions& conditions, const TOptions& options,
                                  const std::filesystem::path& workFolder,
                                  std::chrono::milliseconds timeLimit = DefaultCompileTimeLimit);

} // namespace kr
