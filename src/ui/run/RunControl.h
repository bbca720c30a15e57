#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kr {

// Between the progress window on the GUI thread and a calculation on its worker thread:
// the calculation's progress hook publishes the percentage, waits while paused and
// raises the abort error once Abort was asked for. Every member is safe from both sides.
class TRunControl {
public:
    static constexpr const char* AbortMessage = "Calculation was aborted !!";

    // The progress hook of the calculation (worker thread). Raises AbortError.
    void Progress(int percent);

    void RequestAbort();
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    bool AbortRequested() const { return abort_; }
    int Percent() const { return percent_; }
    // Calls of the progress hook so far.
    long long Calls() const { return calls_; }

private:
    std::atomic<bool> abort_{false};
    std::atomic<bool> paused_{false};
    std::atomic<int> percent_{0};
    std::atomic<long long> calls_{0};
    std::mutex mutex_;
    std::condition_variable resume_;
};

} // namespace kr
