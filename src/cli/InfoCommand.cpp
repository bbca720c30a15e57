#include "cli/Commands.h"

#include <iostream>

namespace kr::cli {

int InfoCommand(const Arguments& args) {
    if (args.size() != 1) {
        std::cerr << "usage: kinorax-cli info FILE.krm\n";
        return 2;
    }
    std::cerr << "kinorax-cli: document reading is not available yet\n";
    return 2;
}

} // namespace kr::cli
