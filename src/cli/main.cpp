#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "platform/InterruptCleanup.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <map>

namespace {

using CommandFunction = int (*)(const kr::cli::Arguments&);

const std::map<std::string, CommandFunction>& CommandTable() {
    static const std::map<std::string, CommandFunction> table = {
        {"run", kr::cli::RunCommand},
        {"equations", kr::cli::EquationsCommand},
        {"import-sbml", kr::cli::ImportSBMLCommand},
        {"info", kr::cli::InfoCommand},
        {"eval", kr::cli::EvalCommand},
        {"scan", kr::cli::ScanCommand},
        {"estimate", kr::cli::EstimateCommand},
        {"merge", kr::cli::MergeCommand},
        {"export-sbml", kr::cli::ExportSBMLCommand},
        {"export-octave", kr::cli::ExportOctaveCommand},
        {"import-v1", kr::cli::ImportV1Command},
        {"petab", kr::cli::PetabCommand},
    };
    return table;
}

// Usage of the commands that print no help of their own.
const std::map<std::string, const char*>& UsageTable() {
    static const std::map<std::string, const char*> table = {
        {"export-sbml", "usage: kinorax-cli export-sbml FILE.krm|MODEL.xml -o OUT.xml\n"},
        {"export-octave",
         "usage: kinorax-cli export-octave FILE.krm -o NAME.m [--end T] [--points N]\n"},
        {"import-v1", "usage: kinorax-cli import-v1 FILE.krw [-o FILE.krm]\n"},
    };
    return table;
}

// A command's exit code, or 2 when what it wrote to standard output did not all go out
// (a full disk, a closed pipe). A command that failed already has said why.
int CheckedExit(int code) {
    std::string failure = kr::cli::StandardOutputFailure();
    if (failure.empty() || code == 2) return code;
    std::cerr << "kinorax-cli: " << failure << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // A closed pipe is a failed write with its reason, not a silent end; a stop signal
    // removes temporary files and work folders and ends child programs first.
    std::signal(SIGPIPE, SIG_IGN);
    kr::cli::UseCheckedStandardOutput();
    kr::interrupt_cleanup::InstallDefaultHandlers();
    if (argc < 2) {
        std::cerr << kr::cli::ProgramHelp;
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0)
        return CheckedExit(kr::cli::ShowHelp(kr::cli::ProgramHelp));
    if (std::strcmp(argv[1], "--version") == 0) {
        std::cout << "kinorax-cli " << KR_VERSION << "\n";
        return CheckedExit(0);
    }
    auto it = CommandTable().find(argv[1]);
    if (it == CommandTable().end()) {
        std::cerr << "kinorax-cli: unknown command '" << argv[1] << "'\n" << kr::cli::ProgramHelp;
        return 2;
    }
    kr::cli::Arguments rest(argv + 2, argv + argc);
    if (auto usage = UsageTable().find(argv[1]);
        usage != UsageTable().end() && kr::cli::WantsHelp(rest))
        return CheckedExit(kr::cli::ShowHelp(usage->second));
    // An empty output path would mean standard output to every command that takes -o,
    // silently; "-" is the way to ask for it.
    for (size_t i = 0; i + 1 < rest.size(); ++i)
        if (rest[i] == "-o" && rest[i + 1].empty()) {
            std::cerr << "kinorax-cli: option -o needs a file name, not an empty text (- writes "
                         "to standard output)\n";
            return 2;
        }
    try {
        return CheckedExit(it->second(kr::cli::Arguments(argv + 2, argv + argc)));
    } catch (const std::exception& e) {
        std::cerr << "kinorax-cli: " << e.what() << "\n";
        return 2;
    }
}
