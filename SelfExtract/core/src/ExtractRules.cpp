/*
 * Pure rules of the extraction: free-space and progress arithmetic, and the mapping of dialog
 * replies and engine results onto answers, result codes and the action taken at the end.
 */
#include "sfx/ExtractRules.h"

#include <limits>

namespace sfx {

bool HasRoomFor(std::uint64_t total, std::uint64_t available) noexcept {
    // total + reserve <= available, without overflowing for huge totals.
    return available >= kFreeSpaceReserve && total <= available - kFreeSpaceReserve;
}

std::uint64_t AddSaturating(std::uint64_t a, std::uint64_t b) noexcept {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    // Gives the largest value instead of wrapping, so a sum of sizes never shrinks through
    // overflow.
    return b > kLargest - a ? kLargest : a + b;
}

std::uint32_t PerMille(std::uint64_t completed, std::uint64_t total) noexcept {
    if (total == 0) return 0;
    if (completed >= total) return 1000;
    // completed < total here; the product only overflows beyond 18 PB.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max() / 1000;
    // When completed * 1000 would overflow, the divisor is scaled instead; total exceeds completed
    // there, so total / 1000 is never zero. Example: 500 of 2000 gives 250.
    const std::uint64_t value = completed <= kLargest ? completed * 1000 / total : completed / (total / 1000);
    return static_cast<std::uint32_t>(value < 1000 ? value : 1000);
}

OverwriteAnswer OverwriteReplyToAnswer(std::intptr_t reply) noexcept {
    // Reply 2 and any reply not listed fall back to No.
    switch (reply) {
        case 0:
            return OverwriteAnswer::Yes;
        case 1:
            return OverwriteAnswer::YesToAll;
        case 3:
            return OverwriteAnswer::NoToAll;
        case 4:
            return OverwriteAnswer::Cancel;
        default:
            return OverwriteAnswer::No;
    }
}

riviru::HResult OperationResultToHResult(std::int32_t result, bool decodedWithGivenPassword) noexcept {
    switch (result) {
        case 0:
            return riviru::kOk;
        case 1:
            return riviru::kNotImpl;
        case 2:
            // Results 2 and 3 are put down to the password only when the data was decoded with a
            // password the user gave; otherwise they map to codes classed as a bad archive.
            return decodedWithGivenPassword ? kWrongPassword : riviru::kInvalidData;
        case 3:
            return decodedWithGivenPassword ? kWrongPassword : riviru::kCrcError;
        case 9:
            return kWrongPassword;
        default:
            return riviru::kUnexpected;
    }
}

FailureClass ClassifyFailureCode(riviru::HResult code) noexcept {
    if (code == riviru::kAbort) return FailureClass::Cancelled;
    if (code == riviru::kInvalidData || code == riviru::kCrcError) return FailureClass::BadArchive;
    if (code == kWrongPassword) return FailureClass::WrongPassword;
    return FailureClass::SystemError;
}

ExtractResultAction DecideExtractResult(riviru::HResult result, bool hasMessageError,
                                        bool hasErrorText) noexcept {
    // Precedence: success with error text still fails with that text; a cancel gives its code
    // before any message; then a message error, then error text, then the bare code.
    if (result == riviru::kOk)
        return hasErrorText ? ExtractResultAction::ThrowErrorText : ExtractResultAction::Succeed;
    if (result == riviru::kAbort) return ExtractResultAction::ThrowCode;
    if (hasMessageError) return ExtractResultAction::ThrowMessageError;
    if (hasErrorText) return ExtractResultAction::ThrowErrorText;
    return ExtractResultAction::ThrowCode;
}

}  // namespace sfx
