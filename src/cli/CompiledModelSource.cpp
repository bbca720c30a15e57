#include "analyses/TimeCourse.h"
#include "cli/RunOptions.h"

#include <memory>

namespace kr::cli {

// Compiled runs are not available yet: every run is interpreted.
std::unique_ptr<TCompiledModelSource> MakeCompiledModelSource(const TRunOptions&, Interaction&) {
    return nullptr;
}

} // namespace kr::cli
