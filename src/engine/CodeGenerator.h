#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace kr {

class Interaction;
class TChangeConditions;
class TOptions;
struct TMathematicalModel;

inline constexpr const char* CompileErrorMessage =
    "\r\nCompile error.\t\r\nPlease check your compiler settings.\t\r\nChange to interpreter "
    "mode.\t";
inline constexpr const char* SourceWriteErrorMessage = "\r\nFile I/O Error.";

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

// Writes and compiles SDE.c, then ARE.c when there are algebraic rules and EVE.c
// when there are events, into `workFolder`, while the compiler option is on. A
// failure shows the compile error, switches the option off and saves that.
// Returns true when every library the model needs was built.
bool BuildCompiledModel(const TMathematicalModel& model, const TChangeConditions& conditions,
                        TOptions& options, const std::filesystem::path& workFolder,
                        Interaction& interaction);

} // namespace kr
