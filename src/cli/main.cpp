#include "cli/Commands.h"

#include <cstring>
#include <iostream>
#include <map>

namespace {

struct Command {
    int (*run)(const kr::cli::Arguments&);
    const char* summary;
};

const std::map<std::string, Command>& CommandTable() {
    static const std::map<std::string, Command> table = {
        {"run", {kr::cli::RunCommand, "run FILE.krm|MODEL.xml [OPTIONS]   time course as CSV"}},
        {"equations",
         {kr::cli::EquationsCommand,
          "equations FILE.krm [--by-step|--expanded]  mass balance equations"}},
        {"import-sbml",
         {kr::cli::ImportSBMLCommand,
          "import-sbml FILE.xml [-o FILE.krm] [--sbml-parameters MODE]  SBML to a document"}},
        {"scan",
         {kr::cli::ScanCommand,
          "scan FILE --target NAME [--range-type ...] [--part K/N]  parameter scan as CSV"}},
        {"estimate",
         {kr::cli::EstimateCommand,
          "estimate FILE --data SHEET.csv [--method powell|ga|hybrid]  parameter estimation"}},
        {"merge", {kr::cli::MergeCommand, "merge PART.csv... [-o FILE]  join the parts of a scan"}},
        {"export-sbml",
         {kr::cli::ExportSBMLCommand,
          "export-sbml FILE.krm -o OUT.xml  scheme as SBML Level 2 Version 4"}},
        {"export-octave",
         {kr::cli::ExportOctaveCommand,
          "export-octave FILE.krm -o NAME.m [--end T] [--points N]  MATLAB/GNU Octave scripts"}},
        {"import-v1",
         {kr::cli::ImportV1Command,
          "import-v1 FILE.krw [-o FILE.krm]  version-1 document to a document"}},
        {"info",
         {kr::cli::InfoCommand,
          "info [--legacy-names] FILE.krm  summary of a reaction scheme document"}},
        {"eval",
         {kr::cli::EvalCommand,
          "eval [--c|--check] TEXT  value, C translation or check of an expression"}},
    };
    return table;
}

int Usage() {
    std::cerr << "usage: kinorax-cli COMMAND [OPTIONS]\n\ncommands:\n";
    for (const auto& [name, command] : CommandTable())
        std::cerr << "  " << command.summary << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Usage();
    auto it = CommandTable().find(argv[1]);
    if (it == CommandTable().end()) {
        std::cerr << "kinorax-cli: unknown command '" << argv[1] << "'\n";
        return Usage();
    }
    try {
        return it->second.run(kr::cli::Arguments(argv + 2, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
}
