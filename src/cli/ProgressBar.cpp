#include "cli/ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace kr::cli {

TProgressBar::TProgressBar(bool enabled)
    : enabled_(enabled && ::isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now()) {}

TProgressBar::~TProgressBar() {
    if (shown_) std::fputs("\r\033[K", stderr);
}

std::function<void(int)> TProgressBar::Hook() {
    if (!enabled_) return {};
    return [this](int percent) { Show(percent); };
}

void TProgressBar::Show(int percent) {
    if (percent == last_) return;
    if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    shown_ = true;
    last_ = percent;
    int filled = std::max(0, std::min(40, percent * 40 / 100));
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(40, ' ');
    std::fprintf(stderr, "\rCalculation progress: [%s] %3d%%", bar.c_str(), percent);
    std::fflush(stderr);
}

} // namespace kr::cli
