// How much of its file the stub reads at most for its checks: sfxpack reads
// a package within the same limits, so that the two see the same bytes.
#pragma once
#include <cstddef>

namespace package {

// The RCDATA resources (the stamped values and the package size) are read
// from at most this many bytes at the front of the file: 100 MiB.
inline constexpr std::size_t kResourceReadLimit = 100 * 1024 * 1024;

// The PE headers of the size check, from at most this many: 1 MiB.
inline constexpr std::size_t kHeaderReadLimit = 1024 * 1024;

}  // namespace package
