// Link markup: conversion into hyperlink fields, the link texts to colour by
// hand, and the url and text of a clicked link range.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/LinkMarkup.h"
#include "toolkit/RtfText.h"

using toolkit::ConvertLinkMarkup;
using toolkit::LinkTextRange;
using toolkit::ParseLinkRangeText;

namespace {

// Builds the exact RTF expected for one link: a HYPERLINK field with the url in its instruction
// and the text as its result, then a hidden group holding *KVLINKEND, the marker
// FindHyperlinkTexts later looks for. Text and url go in unescaped.
std::string Field(const std::string& text, const std::string& url) {
    return "{\\field{\\*\\fldinst{HYPERLINK \"" + url + "\"}}{\\fldrslt{" + text + "}}}{\\v *KVLINKEND}";
}

}  // namespace

// Both markups take the text first and the url second.
TEST(LinkMarkup, WritesTheHyperlinkFieldWithItsEndMarker) {
    EXPECT_EQ(ConvertLinkMarkup("#LINK#a#b##"),
              "{\\field{\\*\\fldinst{HYPERLINK \"b\"}}{\\fldrslt{a}}}{\\v *KVLINKEND}");
    EXPECT_EQ(ConvertLinkMarkup("<LINK a|b>"), ConvertLinkMarkup("#LINK#a#b##"));
}

TEST(LinkMarkup, ConvertsBothFormsAndLeavesIncompleteMarkup) {
    const struct {
        std::string input;
        std::string output;
    } cases[] = {
        {"#LINK#a#b## and #LINK#x#y##", Field("a", "b") + " and " + Field("x", "y")},
        {"<LINK  Open folder|target>", Field("Open folder", "target")},
        {"<LINK\tt|u> <LINK v|w>", Field("t", "u") + " " + Field("v", "w")},
        {"x #LINK#a#b## y <LINK c|d> z", "x " + Field("a", "b") + " y " + Field("c", "d") + " z"},
        // Lazy: a markup ends at its first closing delimiter.
        {"<LINK a|b> c>", Field("a", "b") + " c>"},
        {"<LINK a|b|c>", Field("a", "b|c")},
        {"#LINK#a#b###", Field("a", "b") + "#"},
        {"#LINK##u##", Field("", "u")},
        // Group texts are inserted literally: RTF escapes and '$' survive.
        {"#LINK#C:\\\\dir#C:\\\\dir\\\\$1##", Field("C:\\\\dir", "C:\\\\dir\\\\$1")},
        {"<LINK \\{x\\}|y>", Field("\\{x\\}", "y")},
        // Any byte is text, UTF-8 and line breaks included; only ASCII white
        // space separates LINK from the text (0xC2 0xA0 is a no-break space).
        {"<LINK \xC3\xA9t\xC3\xA9|h\xC3\xA9>", Field("\xC3\xA9t\xC3\xA9", "h\xC3\xA9")},
        {"#LINK#a\r\nb#c\nd##", Field("a\r\nb", "c\nd")},
        {"<LINK\xC2\xA0"
         "a|b>",
         "<LINK\xC2\xA0"
         "a|b>"},
        {"<LINK\va|b>", Field("a", "b")},
        {std::string("#LINK#a\0b#c##", 13), Field(std::string("a\0b", 3), "c")},
        {"<LINK a|b", "<LINK a|b"},
        {"<LINKa|b>", "<LINKa|b>"},
        {"<LINK ab>", "<LINK ab>"},
        {"<link a|b>", "<link a|b>"},
        {"#LINK#a#b#", "#LINK#a#b#"},
        {"#LINK#ab##", "#LINK#ab##"},
        {"", ""},
    };
    // Any run of ASCII white space after LINK separates it from the text, tab and vertical tab
    // included, but U+00A0 does not. LINK is case-sensitive. The text may be empty and may hold
    // NUL or line breaks, and the url may hold a further '|'. Markup missing a delimiter is left
    // byte for byte.
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertLinkMarkup(c.input), c.output) << "input: " << c.input;
    }
}

TEST(LinkMarkup, MessageTextLinkBecomesAFieldAfterComposition) {
    const std::string rtf =
        ConvertLinkMarkup(toolkit::ComposeMessageRtf(L"", L"Extracted to <LINK C:\\Temp\\x|C:\\Temp\\x>."));
    EXPECT_EQ(rtf, "{\\urtf Extracted to " + Field("C:\\\\Temp\\\\x", "C:\\\\Temp\\\\x") + ".\\par  }");
}

// Ranges are half-open code-unit offsets of the text between the closing quote and the marker.
// "See " and "HYPERLINK \"b\"" span 17 units, so 'a' is [17, 18). Without a marker, no range is
// found.
TEST(LinkMarkup, FindsTheVisibleTextsOfTheFields) {
    // The control's plain text shows the field instruction, the result and
    // the hidden marker one after another.
    const std::wstring text = L"See HYPERLINK \"b\"a*KVLINKEND or HYPERLINK \"y\"x y*KVLINKEND.";
    const auto ranges = toolkit::FindHyperlinkTexts(text);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_TRUE(ranges[0] == (LinkTextRange{17, 18}));
    EXPECT_TRUE(ranges[1] == (LinkTextRange{45, 48}));
    EXPECT_EQ(text.substr(ranges[1].begin, ranges[1].end - ranges[1].begin), L"x y");
    EXPECT_TRUE(toolkit::FindHyperlinkTexts(L"HYPERLINK \"b\"a").empty());
    EXPECT_TRUE(toolkit::FindHyperlinkTexts(L"").empty());
}

TEST(LinkMarkup, ReadsUrlAndTextOfALinkRange) {
    const struct {
        const wchar_t* range;
        const wchar_t* url;
        const wchar_t* text;
    } cases[] = {
        {L"HYPERLINK \"C:\\Temp\\x\"Open folder", L"C:\\Temp\\x", L"Open folder"},
        {L"HYPERLINK \"\"t", L"", L"t"},
        {L"HYPERLINK \"u", L"", L""},
        {L"HYPERLINK u", L"", L""},
        // Case-sensitive field prefix; otherwise an automatically found url.
        {L"hyperlink \"u\"t", L"hyperlink", L"hyperlink \"u\"t"},
        {L"www.example.com/a b", L"http://www.example.com/a", L"www.example.com/a b"},
        {L"WWW.example.com", L"WWW.example.com", L"WWW.example.com"},
        {L"https://x.org/\ty", L"https://x.org/", L"https://x.org/\ty"},
        {L"file:///C:/a\r\n", L"file:///C:/a", L"file:///C:/a\r\n"},
        {L"mailto:a@b.c", L"mailto:a@b.c", L"mailto:a@b.c"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        const auto target = ParseLinkRangeText(c.range);
        EXPECT_EQ(target.url, c.url);
        EXPECT_EQ(target.text, c.text);
    }
}

// Complete markups shrink to their text, and the unclosed one stays as written. Each listed text
// has its RTF escapes undone and is decoded from UTF-8, so "a \{b\}" becomes "a {b}".
TEST(LinkMarkup, StrippingLeavesTheVisibleTextsAndListsTheLinksInTextOrder) {
    std::vector<toolkit::PlainLink> links;
    const std::string stripped = toolkit::StripLinkMarkup(
        "{\\urtf <LINK  Z:\\\\tmp\\\\out\\\\|file:///Z:/tmp/out/> and #LINK#a \\{b\\}#u2## "
        "#LINK#\xC3\xA9#u3## <LINK x|y\\par }",
        links);
    EXPECT_EQ(stripped, "{\\urtf Z:\\\\tmp\\\\out\\\\ and a \\{b\\} \xC3\xA9 <LINK x|y\\par }");
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].text, L"Z:\\tmp\\out\\");
    EXPECT_EQ(links[0].url, L"file:///Z:/tmp/out/");
    EXPECT_EQ(links[1].text, L"a {b}");
    EXPECT_EQ(links[1].url, L"u2");
    EXPECT_EQ(links[2].text, L"\u00E9");
}
