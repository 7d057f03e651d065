/*
 * Checks the closing record of a run and the UI level helpers. FormatRunEndRecord gives the code
 * in decimal and as eight hex digits and folds the reason into one line ending in a period.
 * AsksQuestions holds for Qb, Qx and Normal alone, and UiLevelSwitch returns "?" outside the enum.
 */
#include "sfx/RunEnd.h"

#include <gtest/gtest.h>

namespace {

// 0xC0000005 is negative as int32, yet it reads 3221225477, so the code is printed as unsigned.
TEST(RunEnd, TheLastRecordNamesTheCodeInDecimalAndHex) {
    const struct {
        std::int32_t code;
        const wchar_t* expected;
    } cases[] = {
        {0, L"The run ends with exit code 0 (0x00000000): done."},
        {1602, L"The run ends with exit code 1602 (0x00000642): done."},
        {0x20001004, L"The run ends with exit code 536875012 (0x20001004): done."},
        // A setup's code above the signed range reads as Windows shows it.
        {static_cast<std::int32_t>(0xC0000005u),
         L"The run ends with exit code 3221225477 (0xC0000005): done."},
    };
    for (const auto& c : cases) EXPECT_EQ(sfx::FormatRunEndRecord(c.code, L"done"), c.expected);
}

TEST(RunEnd, AReasonWithLineBreaksStaysOneLine) {
    // The blank and both CRLF pairs become one space; a reason already ending in a period gets no
    // second one.
    EXPECT_EQ(
        sfx::FormatRunEndRecord(5, L"the setup could not be started: Not found. \r\n\r\nC:\\x\\setup.exe"),
        L"The run ends with exit code 5 (0x00000005): the setup could not be started: Not found. "
        L"C:\\x\\setup.exe.");
    EXPECT_EQ(sfx::FormatRunEndRecord(0, L"over.\n"), L"The run ends with exit code 0 (0x00000000): over.");
}

TEST(RunEnd, OnlyTheVisibleLevelsAskQuestions) {
    EXPECT_FALSE(sfx::AsksQuestions(sfx::UiLevel::Silent));
    EXPECT_FALSE(sfx::AsksQuestions(sfx::UiLevel::Qm));
    EXPECT_TRUE(sfx::AsksQuestions(sfx::UiLevel::Qb));
    EXPECT_TRUE(sfx::AsksQuestions(sfx::UiLevel::Qx));
    EXPECT_TRUE(sfx::AsksQuestions(sfx::UiLevel::Normal));
    EXPECT_STREQ(sfx::UiLevelSwitch(sfx::UiLevel::Qm), L"/qm");
    EXPECT_STREQ(sfx::UiLevelSwitch(static_cast<sfx::UiLevel>(9)), L"?");
}

}  // namespace
