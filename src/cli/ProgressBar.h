#pragma once

#include <chrono>
#include <functional>

namespace kr::cli {

// A progress bar on stderr, shown only when stderr is a terminal and the run has
// taken longer than a second.
class TProgressBar {
public:
    explicit TProgressBar(bool enabled);
    ~TProgressBar();
    std::function<void(int)> Hook();

private:
    void Show(int percent);

    bool enabled_;
    bool shown_ = false;
    int last_ = -1;
    std::chrono::steady_clock::time_point start_;
};

} // namespace kr::cli
