/*
 * Tests how SfxConfig::Parse turns INI-like text into sections of key/value pairs, and how
 * GetValue, GetInt, GetSectionNames and HasSection read them back. Each test parses text into a
 * config and compares what the getters return. Section and key names match without regard to case.
 * The first spelling and the first appearance of a section fix the names and their order. A later
 * key replaces an earlier one. Repeated Parse calls add to the same content, and each new text
 * starts again in the unnamed section.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ParamNames.h"
#include "sfx/SfxConfig.h"

namespace {

// Each call parses into a fresh config, so no case can see pairs left over from another.
sfx::SfxConfig Parsed(const std::wstring& text) {
    sfx::SfxConfig config;
    config.Parse(text);
    return config;
}

// Serves as the default passed to GetValue. No case line parses to this text, so getting it back
// means the key was absent, which tells a missing key apart from an empty value.
constexpr wchar_t kMissing[] = L"<missing>";

struct ValueCase {
    const wchar_t* line;
    const wchar_t* key;
    const wchar_t* expected;  // kMissing: the key is not there
};

class SfxConfigValueTest : public ::testing::TestWithParam<ValueCase> {};

// Each line is parsed alone, so it lands in the unnamed section.
TEST_P(SfxConfigValueTest, ParsesLine) {
    const auto& c = GetParam();
    // Reads from the unnamed section, the empty name, because a lone line never follows a header.
    EXPECT_EQ(Parsed(c.line).GetValue(L"", c.key, kMissing), c.expected);
}

// The cases show the value rules. Blanks around the key and the value are trimmed. The first '='
// splits the pair, so "Key==" gives "=". One pair of quotes is removed only when the value both
// starts and ends with one: "\"\"x\"\"" keeps "\"x\"", while "\"abc" is kept as it is. A ';'
// counts as a comment only in the very first column.
INSTANTIATE_TEST_SUITE_P(
    Lines, SfxConfigValueTest,
    ::testing::Values(ValueCase{L"  Key \t=  \"quoted value\"  ", L"Key", L"quoted value"},
                      ValueCase{L"Key=\"\"", L"Key", L""},  // empty, not the default
                      ValueCase{L"Key=", L"Key", L""}, ValueCase{L"Key=\"", L"Key", L""},
                      ValueCase{L"Key=\"abc", L"Key", L"\"abc"}, ValueCase{L"Key=abc\"", L"Key", L"abc\""},
                      ValueCase{L"Key=\"a\"b\"", L"Key", L"a\"b"},
                      ValueCase{L"Key=\"\"x\"\"", L"Key", L"\"x\""},  // one pair only
                      ValueCase{L"Key=\" padded \"", L"Key", L" padded "},
                      ValueCase{L"Key=a=b", L"Key", L"a=b"},
                      ValueCase{L"Key = setup.exe /q \"x\"", L"Key", L"setup.exe /q \"x\""},
                      ValueCase{L";Key=1", L"Key", kMissing},  // comment
                      ValueCase{L" ;Key=1", L";Key", L"1"},    // blank first: a pair
                      ValueCase{L"[a=b]", L"[a", L"b]"},       // '=' makes it a pair
                      ValueCase{L"=value", L"", L"value"}, ValueCase{L"Key==", L"Key", L"="}),
    [](const ::testing::TestParamInfo<ValueCase>& param) {
        // Each case is named from its index and its line, so a failure points at the line that
        // caused it.
        return sfx_test::NameFromText(param.index, param.param.line);
    });

TEST(SfxConfig, LineEnds) {
    // Bare CR, bare LF, CRLF, LFCR and runs of these all end a line. The empty lines between them
    // are skipped, so the keys a to f still hold 1 to 6.
    const auto config = Parsed(L"a=1\rb=2\nc=3\r\nd=4\n\re=5\r\r\n\n\rf=6");
    const wchar_t* const keys[] = {L"a", L"b", L"c", L"d", L"e", L"f"};
    for (int i = 0; i < 6; ++i) {
        // The value is the position plus one; for example, keys[2], which is "c", must hold "3".
        EXPECT_EQ(config.GetValue(L"", keys[i], kMissing), std::to_wstring(i + 1)) << keys[i];
    }
    // A line end never becomes part of a value.
    EXPECT_EQ(Parsed(L"k=v\r\n").GetValue(L"", L"k", kMissing), L"v");
}

TEST(SfxConfig, SectionHeaders) {
    // The header name runs from the first '[' to the last ']', trimmed. That is why "[a]b]" gives
    // "a]b" and "prefix [inner] suffix" gives "inner". Lines without '=' that are not headers,
    // such as "not a header", are dropped, and the current section stays as it was.
    const auto config = Parsed(
        L"top=0\n"
        L"[  main  ]\n"
        L"k=1\n"
        L"[a]b]\n"
        L"k=2\n"
        L"prefix [inner] suffix\n"
        L"k=3\n"
        L"]no[\n"  // no ']' after the first '[': ignored, the section stays
        L"not a header\n"
        L"k2=4\n"
        L"[empty]\n");
    // "" comes first because "top=0" precedes any header. "empty" is listed even though it holds
    // no pairs.
    EXPECT_EQ(config.GetSectionNames(),
              (std::vector<std::wstring>{L"", L"main", L"a]b", L"inner", L"empty"}));
    EXPECT_EQ(config.GetValue(L"", L"top", kMissing), L"0");
    EXPECT_EQ(config.GetValue(L"main", L"k", kMissing), L"1");
    EXPECT_EQ(config.GetValue(L"main", L"top", kMissing), kMissing);
    EXPECT_EQ(config.GetValue(L"a]b", L"k", kMissing), L"2");
    EXPECT_EQ(config.GetValue(L"inner", L"k", kMissing), L"3");
    EXPECT_EQ(config.GetValue(L"inner", L"k2", kMissing), L"4");
    // HasSection ignores case, so "EXPECT_TRUE(config.HasSection(L"EMPTY"))" finds the section
    // written as "[empty]".
    EXPECT_TRUE(config.HasSection(L"EMPTY"));
    EXPECT_FALSE(config.HasSection(L"other"));
}

TEST(SfxConfig, NoUnnamedSectionWithoutPairsBeforeFirstHeader) {
    // A comment line and a blank line before the first header create no unnamed section; only a
    // pair would.
    const auto config = Parsed(L"; comment\n\n[LANG_de-DE]\n[LANG_en-US]\n");
    EXPECT_EQ(config.GetSectionNames(), (std::vector<std::wstring>{L"LANG_de-DE", L"LANG_en-US"}));
    EXPECT_TRUE(Parsed(L"").GetSectionNames().empty());
}

TEST(SfxConfig, NamesIgnoreCaseAndFirstAppearanceFixesOrderAndSpelling) {
    const auto config = Parsed(
        L"[MAIN]\n"
        L"setupfilename=a.exe\n"
        L"[LANG_DE-de]\n"
        L"ProductName=Studio\n"
        L"[Main]\n"
        L"SETUPFILENAME=b.exe\n"
        L"SetupParams=/x\n"
        L"[lang_de-DE]\n"
        L"ProgressTitle=T\n");
    // "[Main]" and "[lang_de-DE]" reopen the existing sections, so the list keeps the first
    // spellings, "MAIN" and "LANG_DE-de".
    EXPECT_EQ(config.GetSectionNames(), (std::vector<std::wstring>{L"MAIN", L"LANG_DE-de"}));
    // Keys ignore case too: "SETUPFILENAME" in the reopened section replaces the earlier
    // "setupfilename".
    EXPECT_EQ(config.GetValue(L"main", L"SetupFileName", kMissing), L"b.exe");  // later key replaces
    EXPECT_EQ(config.GetValue(L"main", L"setupparams", kMissing), L"/x");
    EXPECT_EQ(config.GetValue(L"LANG_de-de", L"ProductName", kMissing), L"Studio");
    EXPECT_EQ(config.GetValue(L"LANG_de-de", L"progresstitle", kMissing), L"T");
    // An unknown section yields the caller's default, just as a missing key does.
    EXPECT_EQ(config.GetValue(L"missing", L"ProductName", L"dflt"), L"dflt");
}

TEST(SfxConfig, ParseAddsToEarlierContent) {
    sfx::SfxConfig config;
    config.Parse(L"[main]\na=1\n");
    // The second text begins unnamed, so "b=2" goes to "". Its "[main]" reopens the existing
    // section, where "A=3" replaces "a=1".
    config.Parse(L"b=2\n[main]\nA=3\n");
    // "" follows "main" because order is fixed by first appearance across both calls to Parse.
    EXPECT_EQ(config.GetSectionNames(), (std::vector<std::wstring>{L"main", L""}));
    EXPECT_EQ(config.GetValue(L"main", L"a", kMissing), L"3");
    EXPECT_EQ(config.GetValue(L"", L"b", kMissing), L"2");  // a new text starts unnamed
}

struct IntCase {
    const wchar_t* text;  // nullptr: no such key
    std::int32_t expected;
};

class SfxConfigIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(SfxConfigIntTest, ReadsLikePercentD) {
    const auto& c = GetParam();
    // A null text leaves "[main]" without Key, which exercises GetInt's default of 7.
    const auto config = Parsed(c.text ? std::wstring(L"[main]\nKey=") + c.text : std::wstring(L"[main]"));
    EXPECT_EQ(config.GetInt(L"main", L"Key", 7), c.expected) << (c.text ? c.text : L"(missing)");
}

constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
constexpr auto kMin = std::numeric_limits<std::int32_t>::min();

// From these cases, GetInt returns the default only when the value is absent or empty after quote
// removal. It skips leading blanks, takes one optional sign and then reads ASCII digits up to the
// first other character, so "1.9" gives 1 and "2abc" gives 2. With no digits it returns 0.
// Overflow clamps: "2147483648" gives kMax and "-2147483649" gives kMin.
INSTANTIATE_TEST_SUITE_P(
    Values, SfxConfigIntTest,
    ::testing::Values(IntCase{nullptr, 7}, IntCase{L"", 7}, IntCase{L"\"\"", 7}, IntCase{L"0", 0},
                      IntCase{L"2", 2}, IntCase{L"-17", -17}, IntCase{L"+5", 5}, IntCase{L"\" \t 12\"", 12},
                      IntCase{L"\"  -3x\"", -3}, IntCase{L"2abc", 2}, IntCase{L"yes", 0}, IntCase{L"+", 0},
                      IntCase{L"- 5", 0}, IntCase{L"--5", 0}, IntCase{L"0x10", 0}, IntCase{L"007", 7},
                      IntCase{L"1.9", 1}, IntCase{L"2147483647", kMax}, IntCase{L"-2147483648", kMin},
                      IntCase{L"2147483648", kMax}, IntCase{L"-2147483649", kMin},
                      IntCase{L"99999999999999999999999", kMax}, IntCase{L"-99999999999999999999999", kMin},
                      IntCase{L"\x0663", 0}),  // only ASCII digits count
    [](const ::testing::TestParamInfo<IntCase>& param) {
        // The missing-key case passes a null text to the naming helper.
        return sfx_test::NameFromText(param.index, param.param.text);
    });

}  // namespace
