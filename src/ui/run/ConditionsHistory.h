#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kr {

// The values a conditions window was accepted with, oldest first. F5 steps toward the
// oldest entry and F6 toward the newest.
class TConditionsHistory {
public:
    using Entry = std::vector<std::string>;

    // Appends unless the entry equals the last one; the position moves to the last entry.
    void Append(const Entry& entry);
    // The entry one step older / newer than the position (which moves there), or nothing
    // at either end or when the history is empty.
    const Entry* Older();
    const Entry* Newer();
    int Position() const { return position_; }
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<Entry> entries_;
    int position_ = -1;
};

} // namespace kr
