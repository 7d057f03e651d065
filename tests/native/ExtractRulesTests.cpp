// The extraction worker's rules that need neither Windows nor the engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "sfx/ExtractRules.h"

using sfx::ExtractResultAction;
using sfx::FailureClass;
using sfx::OverwriteAnswer;

namespace {
// The reserve HasRoomFor demands beyond the total.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr riviru::HResult kOk = 0, kFalse = 1;
constexpr auto kFail = static_cast<riviru::HResult>(0x80004005u);
constexpr auto kAccessDenied = static_cast<riviru::HResult>(0x80070005u);
}  // namespace

// HasRoomFor(total, free) holds when free is at least total + 1 MiB.
TEST(ExtractRules, FreeSpaceMustHoldTheTotalAndOneMebibyte) {
    EXPECT_TRUE(sfx::HasRoomFor(1000, 1000 + kMiB));       // exactly enough
    EXPECT_FALSE(sfx::HasRoomFor(1000, 1000 + kMiB - 1));  // one byte short
    EXPECT_TRUE(sfx::HasRoomFor(0, kMiB));                 // an empty archive still needs the reserve
    EXPECT_FALSE(sfx::HasRoomFor(0, kMiB - 1));
    EXPECT_FALSE(sfx::HasRoomFor(0, 0));
    // kMax + kMiB would wrap to kMiB − 1, which a plain comparison would let pass.
    EXPECT_FALSE(sfx::HasRoomFor(kMax, kMax));  // no overflow of total + reserve
    // kMax − kMiB + kMiB is exactly kMax, the largest total that can still fit.
    EXPECT_TRUE(sfx::HasRoomFor(kMax - kMiB, kMax));
    EXPECT_FALSE(sfx::HasRoomFor(kMax - kMiB + 1, kMax));
}

// AddSaturating returns a + b, or kMax when the true sum does not fit in 64 bits.
TEST(ExtractRules, AddSaturatingStopsAtTheLargestValue) {
    struct Row {
        std::uint64_t a, b, sum;
    };
    const Row rows[] = {
        {0, 0, 0},
        {1, 2, 3},
        {kMax - 1, 1, kMax},  // exactly the largest value
        {1, kMax - 1, kMax},
        {kMax, 0, kMax},
        {0, kMax, kMax},
        {kMax, 1, kMax},  // one past
        {1, kMax, kMax},
        {kMax, kMax, kMax},
        {std::uint64_t{1} << 63, std::uint64_t{1} << 63, kMax},  // would wrap to 0
        {(std::uint64_t{1} << 63) + 5, (std::uint64_t{1} << 63) - 5, kMax},
        {(std::uint64_t{1} << 63) - 1, std::uint64_t{1} << 63, kMax},
    };
    for (const Row& row : rows)
        EXPECT_EQ(sfx::AddSaturating(row.a, row.b), row.sum) << row.a << " + " << row.b;
    // Entry sizes of 2^62, 2^62 and 2^63 plus a small file: the plain sum
    // wraps to the small file's size, the saturating one stays at the top.
    std::uint64_t total = 0;
    for (const std::uint64_t size :
         {std::uint64_t{1} << 62, std::uint64_t{1} << 62, std::uint64_t{1} << 63, std::uint64_t{1000}})
        total = sfx::AddSaturating(total, size);
    EXPECT_EQ(total, kMax);
    // A saturated total cannot fit even the largest free space, so an archive whose sizes overflow
    // is refused.
    EXPECT_FALSE(sfx::HasRoomFor(total, kMax));
}

TEST(ExtractRules, PerMilleTruncatesAndEndsAtOneThousand) {
    EXPECT_EQ(sfx::PerMille(0, 67), 0u);
    EXPECT_EQ(sfx::PerMille(1, 67), 14u);  // 14.9 truncated
    // 66 × 1000 / 67 = 985.07, rounded down to 985, so the result reaches 1000 only when completed
    // equals total.
    EXPECT_EQ(sfx::PerMille(66, 67), 985u);
    EXPECT_EQ(sfx::PerMille(67, 67), 1000u);
    EXPECT_EQ(sfx::PerMille(999, 1000), 999u);
    EXPECT_EQ(sfx::PerMille(1, 3), 333u);
    EXPECT_EQ(sfx::PerMille(2, 3), 666u);
}

TEST(ExtractRules, PerMilleStaysInRangeForOddValues) {
    EXPECT_EQ(sfx::PerMille(5, 0), 0u);  // no total known
    // A completed count beyond the total is capped at 1000.
    EXPECT_EQ(sfx::PerMille(200, 100), 1000u);
    // Products beyond 64 bits are approximated, within one per mille.
    EXPECT_NEAR(sfx::PerMille(kMax / 2, kMax), 500.0, 1.0);
    EXPECT_NEAR(sfx::PerMille(kMax - 1, kMax), 999.0, 1.0);
    // kMax of kMax is exactly 1000 despite the approximation.
    EXPECT_EQ(sfx::PerMille(kMax, kMax), 1000u);
    std::uint32_t last = 0;
    // Stepping by 7 towards 12345 checks that the value never falls back as completed grows and
    // never exceeds 1000.
    for (std::uint64_t completed = 0; completed <= 12345; completed += 7) {
        const std::uint32_t value = sfx::PerMille(completed, 12345);
        EXPECT_GE(value, last);
        EXPECT_LE(value, 1000u);
        last = value;
    }
}

// Only replies 0 to 4 are recognised, taken in the order of the five answers.
TEST(ExtractRules, OverwriteReplyMapsToTheAnswer) {
    EXPECT_EQ(sfx::OverwriteReplyToAnswer(0), OverwriteAnswer::Yes);
    EXPECT_EQ(sfx::OverwriteReplyToAnswer(1), OverwriteAnswer::YesToAll);
    EXPECT_EQ(sfx::OverwriteReplyToAnswer(2), OverwriteAnswer::No);
    EXPECT_EQ(sfx::OverwriteReplyToAnswer(3), OverwriteAnswer::NoToAll);
    EXPECT_EQ(sfx::OverwriteReplyToAnswer(4), OverwriteAnswer::Cancel);
    // Every other reply keeps the existing file.
    EXPECT_EQ(sfx::OverwriteReplyToAnswer(5), OverwriteAnswer::No);
    EXPECT_EQ(sfx::OverwriteReplyToAnswer(-1), OverwriteAnswer::No);
    EXPECT_EQ(sfx::OverwriteReplyToAnswer(6), OverwriteAnswer::No);
    EXPECT_EQ(sfx::OverwriteReplyToAnswer(0x10001), OverwriteAnswer::No);
}

TEST(ExtractRules, OperationResultBecomesAnHResult) {
    // Results 0 to 3 and 9 each get their own code.
    EXPECT_EQ(sfx::OperationResultToHResult(0), kOk);
    EXPECT_EQ(sfx::OperationResultToHResult(1), static_cast<riviru::HResult>(0x80004001u));
    EXPECT_EQ(sfx::OperationResultToHResult(2), static_cast<riviru::HResult>(0x8007000Du));
    EXPECT_EQ(sfx::OperationResultToHResult(3), static_cast<riviru::HResult>(0x80070017u));
    EXPECT_EQ(sfx::OperationResultToHResult(9), static_cast<riviru::HResult>(0x80070056u));
    // Every result outside 0 to 3 and 9 falls to one shared code.
    for (const std::int32_t other : {4, 5, 11, -1, 100})
        EXPECT_EQ(sfx::OperationResultToHResult(other), static_cast<riviru::HResult>(0x8000FFFFu)) << other;
}

TEST(ExtractRules, DamageUnderAGivenPasswordIsAWrongPassword) {
    // kWrong is the code that result 9 maps to in the test above.
    constexpr auto kWrong = static_cast<riviru::HResult>(0x80070056u);
    const struct {
        std::int32_t result;
        bool withPassword;
        riviru::HResult expected;
    } cases[] = {
        {2, true, kWrong},
        {3, true, kWrong},
        {2, false, static_cast<riviru::HResult>(0x8007000Du)},
        {3, false, static_cast<riviru::HResult>(0x80070017u)},
        {0, true, kOk},
        {1, true, static_cast<riviru::HResult>(0x80004001u)},  // an unknown method is no password matter
    };
    // With a password given, results 2 and 3 turn into kWrong. Without one they keep their own
    // codes, and results 0 and 1 are unaffected either way.
    for (const auto& c : cases)
        EXPECT_EQ(sfx::OperationResultToHResult(c.result, c.withPassword), c.expected)
            << c.result << " " << c.withPassword;
}

TEST(ExtractRules, FailureCodesAreClassified) {
    // Only the cancel code, the two damage codes and the wrong-password code get their own class.
    // Every other code shown here is SystemError.
    EXPECT_EQ(sfx::ClassifyFailureCode(static_cast<riviru::HResult>(0x80004004u)), FailureClass::Cancelled);
    EXPECT_EQ(sfx::ClassifyFailureCode(static_cast<riviru::HResult>(0x8007000Du)), FailureClass::BadArchive);
    EXPECT_EQ(sfx::ClassifyFailureCode(static_cast<riviru::HResult>(0x80070017u)), FailureClass::BadArchive);
    EXPECT_EQ(sfx::ClassifyFailureCode(static_cast<riviru::HResult>(0x80070070u)), FailureClass::SystemError);
    EXPECT_EQ(sfx::ClassifyFailureCode(static_cast<riviru::HResult>(0x80004001u)), FailureClass::SystemError);
    EXPECT_EQ(sfx::ClassifyFailureCode(kFail), FailureClass::SystemError);
    EXPECT_EQ(sfx::ClassifyFailureCode(static_cast<riviru::HResult>(0x80070056u)),
              FailureClass::WrongPassword);
    // S_FALSE is not treated as success, even though it is not a failure code.
    EXPECT_EQ(sfx::ClassifyFailureCode(kFalse), FailureClass::SystemError);
    // A plain Win32 code (the folder creation's) is not an HRESULT of the table.
    EXPECT_EQ(sfx::ClassifyFailureCode(13), FailureClass::SystemError);
    EXPECT_EQ(sfx::ClassifyFailureCode(183), FailureClass::SystemError);
}

TEST(ExtractRules, ExtractResultDecidesBetweenCodeAndTexts) {
    // As the cases below show, the two flags say whether there is a MessageError text and whether
    // there is a returned error text.
    const auto decide = sfx::DecideExtractResult;
    EXPECT_EQ(decide(kOk, false, false), ExtractResultAction::Succeed);
    // A success code with an error text still fails and reports the text.
    EXPECT_EQ(decide(kOk, false, true), ExtractResultAction::ThrowErrorText);
    EXPECT_EQ(decide(kFail, false, false), ExtractResultAction::ThrowCode);
    // MessageError's text wins over the code and over the returned text.
    EXPECT_EQ(decide(kFail, true, false), ExtractResultAction::ThrowMessageError);
    EXPECT_EQ(decide(kFail, true, true), ExtractResultAction::ThrowMessageError);
    // A failure code such as access denied yields to the returned text when no MessageError text
    // exists.
    EXPECT_EQ(decide(kAccessDenied, false, true), ExtractResultAction::ThrowErrorText);
    // A cancel is never reported as a failure, whatever text there is.
    EXPECT_EQ(decide(static_cast<riviru::HResult>(0x80004004u), true, true), ExtractResultAction::ThrowCode);
    // S_FALSE (the archive could not be opened) is no success.
    EXPECT_EQ(decide(kFalse, false, false), ExtractResultAction::ThrowCode);
    // S_FALSE with a returned text reports the text, like any other failure.
    EXPECT_EQ(decide(kFalse, false, true), ExtractResultAction::ThrowErrorText);
}
