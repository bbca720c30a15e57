/*
 * Keeps accepted condition values in order with a cursor: Append moves it to the last entry, and
 * Older and Newer move it one step, stopping at either end.
 */
#include "ui/run/ConditionsHistory.h"

namespace kr {

void TConditionsHistory::Append(const Entry& entry) {
    // A repeat of the last entry is not stored again, but the position still goes back to the end.
    if (entries_.empty() || entries_.back() != entry) entries_.push_back(entry);
    position_ = Count() - 1;
}

const TConditionsHistory::Entry* TConditionsHistory::Older() {
    if (entries_.empty()) return nullptr;
    if (position_ > 0) --position_;
    return &entries_[position_];
}

const TConditionsHistory::Entry* TConditionsHistory::Newer() {
    if (entries_.empty()) return nullptr;
    if (position_ < Count() - 1) ++position_;
    return &entries_[position_];
}

} // namespace kr
