// The data trailer, the file-name token, stamped values and the values file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "package/DataTrailer.h"
#include "sfx/ForwardedValues.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes each character as two bytes, low byte first, and keeps only its low 16 bits, so L'\x263A'
// becomes 0x3A 0x26.
Bytes Utf16Le(const std::wstring& text) {
    Bytes bytes;
    for (const wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    return bytes;
}

// Joins the parts in the given order, which lets a case put junk around a trailer or put two
// trailers back to back.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The data is not escaped here, so each case writes its own escapes.
Bytes Trailer(const std::wstring& data) {
    return Utf16Le(L"##DATA##" + data + L"##ENDDATA##");
}

struct ParseResult {
    riviru::HResult hr;
    sfx::SetupValueMap values;
};

ParseResult Parse(const Bytes& bytes) {
    ParseResult result;
    // No expected map holds this entry, so every case that goes through Parse, the failing ones
    // included, shows that ParseDataTrailer empties the map before it reads.
    result.values[L"stale"] = L"entry";
    result.hr = sfx::ParseDataTrailer(bytes.data(), bytes.size(), result.values);
    return result;
}

}  // namespace

// Items split at '&', and each item splits at its first '='. Key and value are then
// percent-decoded separately. '+' stays a plus, and a repeated key keeps its last value. A leading
// or doubled '&' yields an empty entry, while a trailing '&' adds none. In "%4g." both characters
// after '%' are consumed but only the leading hex digit counts, giving 0x04 and then "."; "%zz"
// gives 0, and "%FF" gives the single unit 0xFF.
TEST(StubDataTrailer, ItemsAreSplitAndDecoded) {
    const struct {
        const wchar_t* data;
        sfx::SetupValueMap expected;
    } cases[] = {
        // The empty item and the bare word stay as empty values until the
        // reader removes empty values.
        {L"a=1&b=x%26y&&z", {{L"a", L"1"}, {L"b", L"x&y"}, {L"", L""}, {L"z", L""}}},
        {L"", {}},
        {L"k=v&", {{L"k", L"v"}}},
        {L"&k=v", {{L"", L""}, {L"k", L"v"}}},
        {L"k=a=b", {{L"k", L"a=b"}}},
        {L"k%3D1=v%3d", {{L"k=1", L"v="}}},
        {L"k=1&k=2", {{L"k", L"2"}}},
        {L"k=a+b%20c", {{L"k", L"a+b c"}}},
        // Of the two characters after "%", the leading hex digits make the unit.
        {L"k=%4g.", {{L"k", std::wstring(L"\x04.")}}},
        {L"k=%zz.", {{L"k", std::wstring(1, L'\0') + L"."}}},
        {L"k=%FF", {{L"k", L"\xFF"}}},
        {L"k=\x263A\x00E9", {{L"k", L"\x263A\x00E9"}}},
    };
    for (const auto& c : cases) {
        const ParseResult result = Parse(Trailer(c.data));
        EXPECT_EQ(result.hr, riviru::kOk) << c.data;
        EXPECT_EQ(result.values, c.expected) << c.data;
    }
}

// In "b%=2" the key "b%" ends at the '=', so its '%' has nothing after it. Parsing stops there,
// keeping "a=1" and never reaching "c=3".
TEST(StubDataTrailer, CutEscapeFailsAndKeepsTheEntriesBeforeIt) {
    const struct {
        const wchar_t* data;
        sfx::SetupValueMap kept;
    } cases[] = {
        {L"a=1&b=%4", {{L"a", L"1"}}},
        {L"a=1&b=%", {{L"a", L"1"}}},
        {L"a=1&b%=2&c=3", {{L"a", L"1"}}},
        {L"%", {}},
    };
    for (const auto& c : cases) {
        const ParseResult result = Parse(Trailer(c.data));
        EXPECT_EQ(result.hr, riviru::kInvalidData) << c.data;
        EXPECT_EQ(result.values, c.kept) << c.data;
    }
}

// Five junk bytes put the trailer at an odd offset, and it is still found, so the search does not
// step two bytes at a time. A start marker with no end marker after it fails even when an end
// marker stands earlier. Markers written as single-byte ASCII are not matched.
TEST(StubDataTrailer, MarkersAreFoundAnywhereInTheBuffer) {
    const Bytes junk = {0x00, 0x23, 0x00, 0x41, 0xFF};
    const struct {
        const char* name;
        Bytes bytes;
        riviru::HResult hr;
        sfx::SetupValueMap values;
    } cases[] = {
        {"odd offset", Concat({junk, Trailer(L"a=1"), junk}), riviru::kOk, {{L"a", L"1"}}},
        {"first start marker wins", Concat({Trailer(L"a=1"), Trailer(L"b=2")}), riviru::kOk, {{L"a", L"1"}}},
        {"no start marker", Utf16Le(L"#DATA#a=1##ENDDATA##"), riviru::kNoMoreItems, {}},
        {"no end marker", Utf16Le(L"##DATA##a=1##ENDDATA#"), riviru::kInvalidData, {}},
        {"end marker only before the start", Utf16Le(L"##ENDDATA####DATA##a=1"), riviru::kInvalidData, {}},
        {"empty buffer", {}, riviru::kNoMoreItems, {}},
        {"ASCII markers", Bytes({'#', '#', 'D', 'A', 'T', 'A', '#', '#'}), riviru::kNoMoreItems, {}},
    };
    for (const auto& c : cases) {
        const ParseResult result = Parse(c.bytes);
        EXPECT_EQ(result.hr, c.hr) << c.name;
        EXPECT_EQ(result.values, c.values) << c.name;
    }
}

// The packaging tool writes trailers and reads them back as the stub must.
TEST(StubDataTrailer, ReadsWhatThePackagingToolWrites) {
    // The items push '%', '&' and '=' inside keys and values, an empty value and a non-ASCII key
    // through the tool's escaping and then the stub's decoding.
    const std::vector<package::DataTrailerItem> items = {
        {L"KVRID", L"abc"}, {L"p%ct", L"a&b=c"}, {L"empty", L""}, {L"\x263A", L"x\x00E9"}};
    const Bytes bytes = Concat({Bytes(100, 0x5A), package::EncodeDataTrailer(items)});
    sfx::SetupValueMap values;
    ASSERT_EQ(sfx::ParseDataTrailer(bytes.data(), bytes.size(), values), riviru::kOk);
    const auto found = package::FindDataTrailer(bytes.data(), bytes.size());
    ASSERT_TRUE(found && found->complete);
    // The expected values come from the tool's own reader. The check on "p%ct" below pins one
    // value, so the two readers cannot agree on a wrong decoding unseen.
    sfx::SetupValueMap expected(found->items.begin(), found->items.end());
    EXPECT_EQ(values, expected);
    EXPECT_EQ(values.at(L"p%ct"), L"a&b=c");
}

// The base name runs from after the last backslash to the first dot. A token is "--ph", then
// exactly 16 letters or digits, then either a character that is neither or the end of the base
// name. "…01234567_9" fails because the '_' cuts the run at 14. When several tokens qualify, the
// last one wins.
TEST(FileNameToken, MatchesTheLastQualifyingPhOfTheBaseName) {
    const struct {
        const wchar_t* path;
        const wchar_t* token;  // nullptr: none
    } cases[] = {
        {L"C:\\dl\\setup--phAbCdEf0123456789.exe", L"AbCdEf0123456789"},
        {L"setup--phAbCdEf0123456789.exe", L"AbCdEf0123456789"},
        {L"C:\\dl\\setup--phAbCdEf01234567890.exe", nullptr},  // 17 letters and digits
        {L"C:\\dl\\setup--phAbCdEf012345678.exe", nullptr},    // 15
        {L"C:\\dl\\setup--phAbCdEf0123456789(1).exe", L"AbCdEf0123456789"},
        {L"C:\\dl\\setup--phAbCdEf0123456789 (2).exe", L"AbCdEf0123456789"},
        {L"C:\\dl\\a--ph1111111111111111_b--ph2222222222222222.exe", L"2222222222222222"},
        // The last "--ph" does not qualify, an earlier one does.
        {L"C:\\dl\\a--ph1111111111111111_b--phshort.exe", L"1111111111111111"},
        {L"C:\\dl\\setup--PHAbCdEf0123456789.exe", nullptr},  // case-sensitive
        {L"C:\\dl\\setup-phAbCdEf0123456789.exe", nullptr},
        {L"C:\\dl\\setup--phAbCdEf01234567_9.exe", nullptr},
        // Only the base name counts: folders and the extension are cut off.
        {L"C:\\x--phAbCdEf0123456789\\setup.exe", nullptr},
        {L"C:\\dl\\setup.--phAbCdEf0123456789", nullptr},
        {L"C:\\dl\\setup--phAbCdEf0123456789.v2.exe", L"AbCdEf0123456789"},
        // A file name without a dot has an empty base name.
        {L"C:\\dl\\setup--phAbCdEf0123456789", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        const auto token = sfx::FileNameToken(c.path);
        if (c.token == nullptr) {
            EXPECT_FALSE(token) << c.path;
        } else {
            ASSERT_TRUE(token) << c.path;
            EXPECT_EQ(*token, c.token) << c.path;
        }
    }
}

// The prefix check is case-sensitive and anchored at the start, and "KVR" or "KV_" alone already
// qualifies.
TEST(StampedResources, NamesBeginWithKvrOrKvUnderscore) {
    const struct {
        const wchar_t* name;
        bool stamped;
    } cases[] = {{L"KVRID", true}, {L"KVRID2", true}, {L"KV_ZORBIX_PHASH", true}, {L"KVR", true},
                 {L"KV_", true},   {L"kvrid", false}, {L"_KVR_VERIFY", false},    {L"KV", false},
                 {L"KVX", false},  {L"", false}};
    for (const auto& c : cases) EXPECT_EQ(sfx::IsStampedResourceName(c.name), c.stamped) << c.name;
}

// Reading stops at the first zero byte, or at the end when there is none. Bytes that do not decode
// as UTF-8 give an empty value, not the part before them.
TEST(StampedResources, ValueIsUtf8UpToTheFirstZeroByte) {
    const struct {
        const char* name;
        std::string bytes;
        std::wstring value;
    } cases[] = {
        {"zero-filled", std::string(256, '\0'), L""},
        {"padded", std::string("id-42\0\0\0", 8), L"id-42"},
        {"cut at first zero", std::string("ab\0cd", 5), L"ab"},
        {"fills the resource", "abcdefgh", L"abcdefgh"},
        {"UTF-8", "\xC3\xA9\xE2\x98\xBA", L"\x00E9\x263A"},
        {"not UTF-8", "a\xFF", L""},
        {"empty", "", L""},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(sfx::StampedResourceValue(data, c.bytes.size()), c.value) << c.name;
    }
}

// Keys sort by UTF-16 code unit: 'B' (0x42) comes before 'K', lowercase comes after all capitals,
// and U+00E9 comes last. Each line ends in CR LF.
TEST(SetupValuesFile, OneUtf8LinePerEntryInCodeUnitOrder) {
    const sfx::SetupValueMap values = {{L"b", L"2"},
                                       {L"KVRID2", L"AbCdEf0123456789"},
                                       {L"a", L"x=y"},
                                       {L"B", L"caps first"},
                                       {L"\x00E9", L"\x263A"}};
    EXPECT_EQ(sfx::FormatSetupValues(values),
              "B=caps first\r\nKVRID2=AbCdEf0123456789\r\na=x=y\r\nb=2\r\n\xC3\xA9=\xE2\x98\xBA\r\n");
    EXPECT_EQ(sfx::FormatSetupValues({}), "");
}

// An entry is left out when its key or its value holds a CR or LF anywhere, while an empty value
// still gives a line.
TEST(SetupValuesFile, EntriesWithLineBreaksAreLeftOut) {
    const sfx::SetupValueMap values = {{L"a", L"1\r\n2"}, {L"b", L"ok"},  {L"c", L"x\n"},
                                       {L"d\r", L"y"},    {L"e", L"\rz"}, {L"f", L""}};
    EXPECT_EQ(sfx::FormatSetupValues(values), "b=ok\r\nf=\r\n");
}
