/*
 * Holds the help text of the program, the help texts of the run, equations, import-sbml, info and
 * eval commands, the shared option lines for analysis runs, and three helpers that print them.
 * WantsHelp looks through all the arguments for -h or --help. ShowHelp prints a whole text on
 * standard output and returns 0. ShowUsage prints only the text up to and including its first
 * newline, on standard error, and returns 2. So the first line of each full help text is its usage
 * line, which a command shows after a bad argument.
 */
#include "cli/Help.h"

#include <iostream>
#include <string_view>

namespace kr::cli {

// Its exit status line lists the codes the commands return: 0 on success, 1 from a calculation
// error and 2 for usage, input or output problems, as in ExportSBMLCommand and ImportV1Command.
const char* const ProgramHelp =
    "usage: kinorax-cli COMMAND [OPTIONS]   (kinorax-cli COMMAND --help for its options)\n"
    "\n"
    "commands:\n"
    "  run FILE.krm|MODEL.xml      time course as CSV\n"
    "  equations FILE.krm          mass balance equations of the derived model\n"
    "  import-sbml MODEL.xml       SBML model to a reaction scheme document\n"
    "  info FILE.krm|MODEL.xml     summary of a reaction scheme\n"
    "  eval TEXT                   value, C translation or check of a kinetic expression\n"
    "  scan FILE.krm --target NAME parameter scan as CSV (--part K/N for a slice)\n"
    "  merge PART.csv...           join the slices of a scan or an estimation\n"
    "  estimate FILE.krm --data F  parameter estimation against measured time courses\n"
    "  export-sbml FILE.krm        reaction scheme as SBML Level 2 Version 4\n"
    "  export-octave FILE.krm      MATLAB/GNU Octave scripts of the model\n"
    "  import-v1 FILE.krw          version-1 document to a reaction scheme document\n"
    "  petab PROBLEM.yaml TASK     simulate, objective or estimate of a PEtab problem\n"
    "\n"
    "options:\n"
    "  -h, --help                  this help\n"
    "  --version                   the program's version\n"
    "\n"
    "exit status: 0 success, 1 calculation error, 2 bad usage, unreadable input or output\n"
    "that cannot be written\n";

// It holds option lines only, with no usage line or heading, and is indented like the options
// blocks of the full texts. It is meant to be placed inside the help of scan and estimate, not
// shown alone.
const char* const AnalysisRunOptionsHelp =
    "  --max-step H             maximal step size, at least 1E-12 (default: the document's)\n"
    "  --convergence E          convergence criterion, at least 1E-15 (default: the document's)\n"
    "  --stepping S             located or literal, as for run (default located)\n"
    "  --compile, --interpret   compile the model or interpret it (default: the settings')\n"
    "  --sbml-parameters MODE   incorporate, nonconstant or all (default: the settings')\n";

// Its first line is the usage line that ShowUsage prints after a bad run argument. The rest is
// printed only by ShowHelp.
const char* const RunHelp =
    "usage: kinorax-cli run FILE.krm|MODEL.xml [OPTIONS]\n"
    "\n"
    "Calculates the time course of a reaction scheme document or an SBML model and writes\n"
    "it as CSV: a header \"Time\" and the variable names, then one line per output time.\n"
    "\n"
    "options:\n"
    "  --end T                  end time (default 1)\n"
    "  --points N               number of output intervals, 1 to 100000000 (default 100)\n"
    "  --method M               Gear, Runge-Kutta or Euler (default: the document's)\n"
    "  --max-step H             maximal step size, at least 1E-12 (default: the document's)\n"
    "  --convergence E          convergence criterion, at least 1E-15 (default: the document's)\n"
    "  --seed N                 fixed random seed, 0 to 2147483647 (default: the document's)\n"
    "  --compile                compile the model with a C compiler and wait for it (default:\n"
    "                           the settings'; a model not yet in the cache\n"
    "                           ($XDG_CACHE_HOME/kinorax, default ~/.cache/kinorax) runs\n"
    "                           interpreted while it compiles, with the same numbers;\n"
    "                           a compile that outlasts the run goes on in the background)\n"
    "  --interpret              evaluate the model with the interpreter\n"
    "  --compile-time-limit S   interpret when compiling takes longer (default 120 seconds)\n"
    "  --stepping S             located (default: discontinuities found where they happen,\n"
    "                           rows at exactly the output times) or literal (changes after\n"
    "                           each step, rows at the first step past; stored results)\n"
    "  --exact-times            literal stepping: rows interpolated at the output times\n"
    "  --table-format           numbers as the results table shows them (default: exact)\n"
    "  --sbml-parameters MODE   incorporate, nonconstant or all (default: the settings')\n"
    "  -o FILE                  the CSV file (default: standard output), or a workbook\n"
    "                           (FILE.xlsx, FILE.xls); replaced only by a\n"
    "                           complete result, else the rows so far go to NAME.partial.csv\n"
    "  --quiet                  no progress on standard error\n"
    "  -h, --help               this help\n"
    "\n"
    "exit status: 0 completed, 1 calculation error, 2 bad usage, unreadable input or output\n"
    "that cannot be written\n";

// It has no exit status section, unlike the program and run texts.
const char* const EquationsHelp =
    "usage: kinorax-cli equations FILE.krm|MODEL.xml [OPTIONS]\n"
    "\n"
    "Prints the mass balance equations of the derived model.\n"
    "\n"
    "options:\n"
    "  --by-step                one term per reaction step (default)\n"
    "  --expanded               the rate laws written out (not with --by-step)\n"
    "  --sbml-parameters MODE   incorporate, nonconstant or all (default: the settings')\n"
    "  -o FILE                  the text file (default: standard output)\n"
    "  -h, --help               this help\n";

// Its first line is what Fail in the import-sbml command prints after each argument error.
const char* const ImportSBMLHelp =
    "usage: kinorax-cli import-sbml MODEL.xml [OPTIONS]\n"
    "\n"
    "Imports an SBML model as a reaction scheme document; the import's lines go to\n"
    "standard error.\n"
    "\n"
    "options:\n"
    "  -o FILE.krm              the document (default: standard output)\n"
    "  --sbml-parameters MODE   incorporate, nonconstant or all (default: the settings')\n"
    "  -h, --help               this help\n";

// It describes the --legacy-names and --sbml-parameters options that InfoCommand parses. ShowUsage
// prints its first line for each argument error there.
const char* const InfoHelp =
    "usage: kinorax-cli info FILE.krm|MODEL.xml [OPTIONS]\n"
    "\n"
    "Prints the layers, symbols, connections, global parameters and numerical settings of\n"
    "a reaction scheme document or an imported SBML model.\n"
    "\n"
    "options:\n"
    "  --legacy-names           read S1..S9, M1..M9, G1..G9, V1..Vn in equations as the\n"
    "                           older program generation wrote them\n"
    "  --sbml-parameters MODE   incorporate, nonconstant or all (default: the settings')\n"
    "  -h, --help               this help\n";

// X[n], k[n] and t[n] are filled from the --state, --param and --rate lists, which EvalCommand
// stores in the context's StateValues, ParameterValues and RateValues. "[--] TEXT" matches
// EvalCommand, where "--" is taken only just before the last argument.
const char* const EvalHelp =
    "usage: kinorax-cli eval [OPTIONS] [--] TEXT\n"
    "\n"
    "Evaluates an IP term (X[n] = state n, k[n] = parameter n, t[n] = rate n).\n"
    "\n"
    "options:\n"
    "  --c                      print the C translation instead of the value\n"
    "  --check                  check TEXT as a user-form expression instead\n"
    "  --seed N                 seed of the random generator (default 0)\n"
    "  --state V,V,...          values of X[0], X[1], ... (default none)\n"
    "  --param V,V,...          values of k[0], k[1], ... (default none)\n"
    "  --rate V,V,...           values of t[0], t[1], ... (default none)\n"
    "  -h, --help               this help\n";

// Every argument is looked at, not only the first, so "-h" anywhere counts, even where it stands
// as the value of another option. Commands that call this first, such as info and import-sbml,
// answer with help before any other parsing.
bool WantsHelp(const Arguments& args) {
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") return true;
    return false;
}

// Help asked for is not an error, so the text goes to standard output and the exit code is 0.
int ShowHelp(const char* text) {
    std::cout << text;
    return 0;
}

// For a text with no newline, find returns npos, and npos + 1 wraps to 0, so nothing is printed.
// Otherwise the usage line is printed with its newline.
int ShowUsage(const char* text) {
    std::string_view help(text);
    std::cerr << help.substr(0, help.find('\n') + 1);
    return 2;
}

} // namespace kr::cli
