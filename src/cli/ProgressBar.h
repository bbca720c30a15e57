#pragma once

#include <chrono>
#include <functional>

namespace kr::cli {

// Progress of a run on stderr once it has taken longer than a second: a bar on a
// terminal; otherwise (a log file, a batch job) a line every few seconds with the
// percentage and the model time reached. Silent when disabled (--quiet).
class TProgressBar {
public:
    // `modelTime` tells the model time of the last row written; `endTime` the run's end.
    TProgressBar(bool enabled, std::function<double()> modelTime = {}, double endTime = 0.0,
                 std::chrono::milliseconds lineInterval = std::chrono::seconds(5));
    ~TProgressBar();
    std::function<void(int)> Hook();

private:
    void Show(int percent);

    bool enabled_;
    bool terminal_;
    bool shown_ = false;
    int last_ = -1;
    std::function<double()> modelTime_;
    double endTime_;
    std::chrono::milliseconds lineInterval_;
    std::chrono::steady_clock::time_point start_, lastLine_;
};

} // namespace kr::cli
