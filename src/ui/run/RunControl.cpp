/*
 * Progress runs on the worker thread; RequestAbort and SetPaused run on the GUI thread and wake
 * it.
 */
#include "ui/run/RunControl.h"

#include "platform/Errors.h"

namespace kr {

void TRunControl::Progress(int percent) {
    percent_.store(percent, std::memory_order_relaxed);
    calls_.fetch_add(1, std::memory_order_relaxed);
    if (paused_.load(std::memory_order_acquire) && !abort_.load()) {
        // The flags change under mutex_ before the notify, so this wait's predicate cannot miss a
        // change, and the predicate covers spurious wakeups.
        std::unique_lock lock(mutex_);
        resume_.wait(lock, [this] { return !paused_ || abort_; });
    }
    // Checked after the wait, so an abort made while paused throws as soon as the worker wakes.
    if (abort_.load(std::memory_order_acquire)) throw AbortError(AbortMessage);
}

void TRunControl::RequestAbort() {
    {
        std::lock_guard lock(mutex_);
        abort_ = true;
    }
    resume_.notify_all();
}

void TRunControl::SetPaused(bool paused) {
    {
        std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    resume_.notify_all();
}

} // namespace kr
