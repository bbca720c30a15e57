/*
 * Runs indexed tasks on a set of threads that take indices from one shared counter. Exceptions are
 * collected per index and raised again in index order after every thread has joined.
 */
#include "analyses/ParallelRuns.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace kr {

int DefaultWorkerCount() {
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when the count is unknown.
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void ParallelFor(int count, int workers, const std::function<void(int, int)>& task) {
    if (count <= 0) return;
    workers = std::clamp(workers, 1, count);
    if (workers == 1) {
        for (int i = 0; i < count; ++i)
            task(0, i);
        return;
    }
    std::atomic<int> next{0};
    std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
    {
        std::vector<std::jthread> threads;
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([&, w] {
                // The atomic post-increment gives each index to exactly one thread; each thread
                // stops at the first index past count.
                for (int i = next++; i < count; i = next++) {
                    try {
                        task(w, i);
                    } catch (...) {
                        errors[static_cast<size_t>(i)] = std::current_exception();
                    }
                }
            });
    }
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

} // namespace kr
