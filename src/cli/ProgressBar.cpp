/*
 * Reports a run's progress on stderr through a callback taken from Hook. Whether stderr is a
 * terminal is fixed once at construction. On a terminal, Show redraws one 40-character bar in
 * place; otherwise it prints a line with the percentage, and the model time reached when a time
 * function was given, at most once per interval. The destructor wipes a drawn bar so later output
 * starts on a clean line.
 */
#include "cli/ProgressBar.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace kr::cli {

TProgressBar::TProgressBar(bool enabled, std::function<double()> modelTime, double endTime,
                           std::chrono::milliseconds lineInterval)
    : enabled_(enabled), terminal_(::isatty(STDERR_FILENO) != 0), modelTime_(std::move(modelTime)),
      endTime_(endTime), lineInterval_(lineInterval), start_(std::chrono::steady_clock::now()),
      lastLine_(start_) {}

TProgressBar::~TProgressBar() {
    if (shown_ && terminal_) std::fputs("\r\033[K", stderr);
}

std::function<void(int)> TProgressBar::Hook() {
    if (!enabled_) return {};
    // The callback captures this, so it must not be called after the bar is destroyed.
    return [this](int percent) { Show(percent); };
}

void TProgressBar::Show(int percent) {
    const auto now = std::chrono::steady_clock::now();
    if (!terminal_) {
        if (now - lastLine_ < lineInterval_) return;
        lastLine_ = now;
        std::string line = "Calculation progress: " + std::to_string(percent) + "%";
        if (modelTime_)
            line += " (time " + FormatGeneral(modelTime_(), 6) + " of " +
                    FormatGeneral(endTime_, 6) + ")";
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    if (percent == last_) return;
    // Nothing is drawn in the first second, so short runs leave no bar.
    if (!shown_ && now - start_ < std::chrono::seconds(1)) return;
    shown_ = true;
    last_ = percent;
    // Example: 37% gives 37*40/100 = 14 filled cells; values outside 0 to 100 are clamped to an
    // empty or full bar.
    int filled = std::max(0, std::min(40, percent * 40 / 100));
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(40, ' ');
    std::fprintf(stderr, "\rCalculation progress: [%s] %3d%%", bar.c_str(), percent);
    std::fflush(stderr);
}

} // namespace kr::cli
