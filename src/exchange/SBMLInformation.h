#pragma once

#include "platform/Errors.h"

#include <string>
#include <vector>

namespace kr {

// The four kinds of lines of the "SBML Information" window, shown in black, blue,
// green and red.
enum class SBMLLineKind { Note, Conversion, Warning, Error };

// "note", "conversion", "warning", "error".
const char* SBMLLineKindName(SBMLLineKind kind);

struct TSBMLInformationLine {
    SBMLLineKind Kind;
    std::string Text;

    bool operator==(const TSBMLInformationLine&) const = default;
};

// Everything an SBML import attempt decided, line by line.
class TSBMLInformation {
public:
    void Clear() { lines_.clear(); }
    void Note(std::string text) { Add(SBMLLineKind::Note, std::move(text)); }
    void Conversion(std::string text) { Add(SBMLLineKind::Conversion, std::move(text)); }
    void Warning(std::string text) { Add(SBMLLineKind::Warning, std::move(text)); }
    void Error(std::string text) { Add(SBMLLineKind::Error, std::move(text)); }
    void Add(SBMLLineKind kind, std::string text) { lines_.push_back({kind, std::move(text)}); }

    const std::vector<TSBMLInformationLine>& Lines() const { return lines_; }
    // The last red line, or an empty text.
    std::string LastError() const;

private:
    std::vector<TSBMLInformationLine> lines_;
};

// A refusal of the import: what() is the short error ("Unsupported function.",
// "Incorrect value.", ...); the reason is already in the information window.
class SBMLImportError : public Error {
public:
    explicit SBMLImportError(const std::string& shortMessage) : Error(shortMessage) {}
};

// A value attribute of an SBML element that does not read as a number; the text
// names the element (by its id) and the attribute.
class SBMLValueError : public Error {
public:
    explicit SBMLValueError(const std::string& line) : Error(line) {}
};

// The short errors of the import, spelled as users know them.
namespace SBMLErrors {
inline constexpr const char* UnsupportedFunction = "Unsupported function.";
inline constexpr const char* UnsupportedVersion = "Unsupported Version.";
inline constexpr const char* UnsupportedFunctions = "Unspported functions.";
inline constexpr const char* IncorrectValue = "Incorrect value.";
inline constexpr const char* NoSpecies = "No Species.";
inline constexpr const char* IncorrectStoichiometry =
    "The stoichiometric coefficient is an incorrect value.";
inline constexpr const char* CannotParse = "Cannot parse.";
inline constexpr const char* CriticalError = "Critical Error.";
inline constexpr const char* CannotIncorporate = "Cannot incorporate.";
inline constexpr const char* UnsupportedFunctioon = "Unsupported functioon.";
// Not XML, not an SBML document or too large to read.
inline constexpr const char* CannotRead = "Cannot read the document.";
} // namespace SBMLErrors

} // namespace kr
