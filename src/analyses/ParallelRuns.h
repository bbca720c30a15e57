#pragma once

#include <functional>

namespace kr {

// The number of workers of `--jobs 0` (all cores), at least 1.
int DefaultWorkerCount();

// Calls task(worker, index) for every index in [0, count) on `workers` threads (worker in
// [0, workers)); each index runs exactly once, and tasks write only to their own slots, so
// the outcome does not depend on the number of workers. With one worker everything runs on
// the calling thread. The first exception by index is raised again after all threads end.
void ParallelFor(int count, int workers, const std::function<void(int worker, int index)>& task);

} // namespace kr
