/*
 * Shows packing progress on one terminal line that each draw overwrites through a leading carriage
 * return. SetCompleted stores the count and draws at most once per 200 ms after the first draw.
 * Finish draws the stored count once and ends the line, but only if something was drawn.
 */
#include "archive/PackProgress.h"

#include <cstdio>

namespace sfxpack {

void PackProgress::SetCompleted(std::uint64_t bytes) {
    completed_ = bytes;
    const auto now = Clock::now();
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
    lastDraw_ = now;
    Draw(bytes);
}

void PackProgress::Finish() {
    if (finished_) return;
    finished_ = true;
    if (!drawn_) return;  // nothing was on screen: a run too short to show
    Draw(completed_);
    terminal_ << '\n' << std::flush;
}

void PackProgress::Draw(std::uint64_t bytes) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    // With no total known the line shows 100%; otherwise 30 of 120 bytes gives 25, and a count
    // past the total is held at 100.
    const unsigned percent =
        total_ == 0 ? 100u : static_cast<unsigned>(bytes >= total_ ? 100 : bytes * 100 / total_);
    const double megabytesPerSecond = seconds > 0.05 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
    char line[64];
    std::snprintf(line, sizeof line, "\rpacking %3u%%  %7.1f MB/s", percent, megabytesPerSecond);
    terminal_ << line << std::flush;
    drawn_ = true;
}

}  // namespace sfxpack
