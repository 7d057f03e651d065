// Folding of the ASCII letters only: every other character, also a letter of
// another script, keeps its case.
#include <gtest/gtest.h>

#include <string>

#include "riviru/text/AsciiCase.h"

namespace {

TEST(AsciiCase, LowersOnlyTheAsciiCapitals) {
    struct Case {
        std::wstring text;
        std::wstring lower;
    };
    const Case cases[] = {
        {L"", L""},
        {L"SETUP.EXE", L"setup.exe"},
        {L"Mixed_Case-09", L"mixed_case-09"},
        {L"@[`{", L"@[`{"},                    // the neighbours of A..Z and a..z
        {L"\u00C9T\u00C9", L"\u00C9t\u00C9"},  // Latin-1 capitals stay
        {L"\u0391\u0392", L"\u0391\u0392"},    // Greek capitals stay
        {L"\u0130I", L"\u0130i"},              // dotted capital I stays
    };
    for (const Case& c : cases) EXPECT_EQ(riviru::AsciiLower(c.text), c.lower);
    EXPECT_EQ(riviru::AsciiLower(std::string("Solid\xC3\x89")), "solid\xC3\x89");
    EXPECT_EQ(riviru::AsciiToLower('K'), 'k');
    EXPECT_EQ(riviru::AsciiToLower('\xC9'), '\xC9');
}

TEST(AsciiCase, EqualityIgnoresOnlyTheCaseOfAsciiLetters) {
    struct Case {
        std::wstring a;
        std::wstring b;
        bool equal;
    };
    const Case cases[] = {
        {L"", L"", true},
        {L".EXE", L".exe", true},
        {L".Ms_", L".MS_", true},
        {L".msi", L".ms", false},
        {L"@", L"`", false},
        {L"[", L"{", false},
        {L"\u00C9", L"\u00E9", false},  // not ASCII: compared as it is
        {L"\u0391", L"\u03B1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(riviru::AsciiEqualsIgnoreCase(c.a, c.b), c.equal);
        EXPECT_EQ(riviru::AsciiEqualsIgnoreCase(c.b, c.a), c.equal);
    }
    EXPECT_TRUE(riviru::AsciiEqualsIgnoreCase(std::string("OFF"), "off"));
    EXPECT_FALSE(riviru::AsciiEqualsIgnoreCase(std::string("\xC3\x89"), "\xC3\xA9"));
}

}  // namespace
