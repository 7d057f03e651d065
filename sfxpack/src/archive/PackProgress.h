// The packing progress line on a terminal: "packing  42%  18.3 MB/s", redrawn
// in place at most a few times a second and ended with a line break.
#pragma once
#include <chrono>
#include <cstdint>
#include <ostream>

namespace sfxpack {

class PackProgress {
public:
    explicit PackProgress(std::ostream& terminal) : terminal_(terminal) {}
    PackProgress(const PackProgress&) = delete;
    PackProgress& operator=(const PackProgress&) = delete;
    ~PackProgress() { Finish(); }

    void SetTotal(std::uint64_t bytes) { total_ = bytes; }
    // bytes read of the total so far (the engine's count of input bytes).
    void SetCompleted(std::uint64_t bytes);
    // Draws the final state and ends the line (once).
    void Finish();

private:
    void Draw(std::uint64_t bytes);

    using Clock = std::chrono::steady_clock;
    std::ostream& terminal_;
    std::uint64_t total_ = 0;
    std::uint64_t completed_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDraw_{};
    bool drawn_ = false;
    bool finished_ = false;
};

}  // namespace sfxpack
