#pragma once

#include "cli/Commands.h"

namespace kr::cli {

// The help texts: the program's and one per command, each option on one line with its
// default.
extern const char* const ProgramHelp;
extern const char* const RunHelp;
extern const char* const EquationsHelp;
extern const char* const ImportSBMLHelp;
extern const char* const InfoHelp;
extern const char* const EvalHelp;
// The options of the model runs of an analysis (scan, estimate), for their help texts.
extern const char* const AnalysisRunOptionsHelp;

// True when the arguments ask for help ("-h" or "--help").
bool WantsHelp(const Arguments& args);
// Prints a help text on standard output; returns 0, the exit code of a help request.
int ShowHelp(const char* text);
// Prints the first line of a help text (its usage line) on standard error after a
// usage error; returns 2.
int ShowUsage(const char* text);

} // namespace kr::cli
