#include "cli/Commands.h"
#include "cli/Help.h"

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
    };
    return table;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kr::cli::ProgramHelp;
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0)
        return kr::cli::ShowHelp(kr::cli::ProgramHelp);
    if (std::strcmp(argv[1], "--version") == 0) {
        std::cout << "kinorax-cli " << KR_VERSION << "\n";
        return 0;
    }
    auto it = CommandTable().find(argv[1]);
    if (it == CommandTable().end()) {
        std::cerr << "kinorax-cli: unknown command '" << argv[1] << "'\n" << kr::cli::ProgramHelp;
        return 2;
    }
    try {
        return it->second(kr::cli::Arguments(argv + 2, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "kinorax-cli: " << e.what() << "\n";
        return 2;
    }
}
