/*
 * Tests the search, deciphering and decoding of the configuration block that sits between a start
 * and an end marker text in a package's bytes. Helper functions build packages from stub bytes,
 * the 18-byte start marker, an IV followed by AES-128-CBC ciphertext under sfx::BuildConfigKey,
 * the 15-byte end marker and a few archive bytes. The tests check FindConfigBlock's placement
 * rules and its 20 MiB scan limit, and how DecipherConfigBlock handles cut ciphertext and the
 * padding byte. They also cover UTF-8 decoding and ReadConfigBlockFromMemory, which chains search,
 * deciphering and decoding and must report the same location as the search alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "riviru/crypto/Aes128.h"
#include "sfx/ConfigBlock.h"
#include "sfx/ConfigKey.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The start text is 18 characters and the end text 15. A found block's begin therefore lies 18
// past the start marker, and its end offset 15 past the block's last byte, as the placement test
// checks.
const std::string kStartText = ";!@Install@!UTF-8!";
const std::string kEndText = ";!@InstallEnd@!";

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// IV followed by the AES-128-CBC ciphertext of plain (a whole number of blocks)
// under the program's key.
Bytes EncipherRaw(const Bytes& plain) {
    const riviru::Aes128 aes(sfx::BuildConfigKey());
    riviru::Aes128::Block iv{};
    // A fixed IV, 0xA0 through 0xAF, makes every enciphered block the same from run to run. The
    // result is 16 IV bytes followed by exactly as many ciphertext bytes as plain has.
    for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>(0xA0 + i);
    Bytes block(iv.begin(), iv.end());
    const Bytes cipher = riviru::AesCbcEncrypt(aes, iv, plain.data(), plain.size());
    block.insert(block.end(), cipher.begin(), cipher.end());
    return block;
}

Bytes EncipherText(const std::string& text) {
    Bytes plain = ToBytes(text);
    // Pads in the PKCS#7 way: always 1 to 16 bytes, each holding the pad count. A 27-byte text
    // gets 5 bytes of 5, and a 32-byte text gets a whole extra block of sixteen 16s.
    const std::size_t pad = 16 - plain.size() % 16;
    plain.insert(plain.end(), pad, static_cast<std::uint8_t>(pad));
    return EncipherRaw(plain);
}

// Overwrites in place without growing the buffer, so offset plus text length must lie within it.
// Every marker case is chosen to fit.
void Put(Bytes& buffer, std::size_t offset, const std::string& text) {
    std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
}

// stub bytes, start marker, block, end marker, a few archive bytes
Bytes MakePackage(const Bytes& block, std::size_t stubSize = 64) {
    // With the default 64-byte stub, the start marker lies at 64 and the block begins at 82. The
    // 32 archive bytes after the end marker make it begin more than 20 bytes before the end, which
    // the search requires.
    Bytes package(stubSize, 'M');
    package.insert(package.end(), kStartText.begin(), kStartText.end());
    package.insert(package.end(), block.begin(), block.end());
    package.insert(package.end(), kEndText.begin(), kEndText.end());
    package.insert(package.end(), 32, '7');
    return package;
}

// Searches only as many bytes as ConfigScanSize allows for the buffer's size.
std::optional<sfx::ConfigBlockLocation> Find(const Bytes& buffer) {
    return sfx::FindConfigBlock(buffer.data(), sfx::ConfigScanSize(buffer.size()));
}

}  // namespace

TEST(ConfigBlockMarkers, StoredWithCommaAndCompletedAtRunTime) {
    // The stored marker arrays begin with a comma where the texts begin with a semicolon, so they
    // do not hold the marker texts. BuildStartMarker and BuildEndMarker must still give the full
    // texts.
    EXPECT_EQ(sfx::kStoredStartMarker[0], ',');
    EXPECT_EQ(sfx::kStoredEndMarker[0], ',');
    const auto start = sfx::BuildStartMarker();
    const auto end = sfx::BuildEndMarker();
    EXPECT_EQ(std::string(start.begin(), start.end()), kStartText);
    EXPECT_EQ(std::string(end.begin(), end.end()), kEndText);
}

// The programs that search packages (or write them) are themselves part of the
// searched bytes, so their files must not hold the marker texts.
TEST(ConfigBlockMarkers, ProgramFilesDoNotContainMarkerTexts) {
    // Finds the test binary's directory through the Linux /proc link. It looks for the native
    // sfxpack beside it and for the MinGW-built stub and packer in a sibling directory, passing
    // over any file that cannot be opened.
    const auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path candidates[] = {bin / "sfxpack", bin / ".." / "mingw" / "bin" / "sfxstub.exe",
                                                bin / ".." / "mingw" / "bin" / "sfxpack.exe"};
    int scanned = 0;
    for (const auto& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++scanned;
        EXPECT_EQ(content.find(kStartText), std::string::npos) << path;
        EXPECT_EQ(content.find(kEndText), std::string::npos) << path;
    }
    // Skips rather than passes when no candidate could be opened, so a build without the programs
    // is not reported as a success.
    if (scanned == 0) GTEST_SKIP() << "no program file built next to the tests";
}

TEST(ConfigBlockScan, ScanSizeIsTheFileSizeCappedAt20MiB) {
    // The cap is 20 MiB, 20971520 bytes; any smaller size is kept as it is.
    EXPECT_EQ(sfx::ConfigScanSize(0), 0u);
    EXPECT_EQ(sfx::ConfigScanSize(1000), 1000u);
    EXPECT_EQ(sfx::ConfigScanSize(20971520), 20971520u);
    EXPECT_EQ(sfx::ConfigScanSize(20971521), 20971520u);
    // Beyond 4 GiB the low 32 bits say nothing: 4 GiB + 100 bytes, 8 GiB exactly.
    EXPECT_EQ(sfx::ConfigScanSize(0x100000064ull), 20971520u);
    EXPECT_EQ(sfx::ConfigScanSize(0x200000000ull), 20971520u);
    EXPECT_EQ(sfx::ConfigScanSize(0x1FFFFFFFFull), 20971520u);
}

TEST(ConfigBlockScan, MarkerPlacements) {
    struct Case {
        const char* name;
        std::size_t size;
        std::vector<std::pair<std::size_t, std::string>> markers;
        std::optional<std::pair<std::size_t, std::size_t>> expected;  // begin, size
    };
    const std::string s = kStartText, e = kEndText;
    // Each case writes marker texts into a buffer of 'x' and gives the expected begin and size.
    // For example, "plain" gives begin 10 + 18 = 28 and, with the end marker at 60, size 60 - 28 =
    // 32. The cases show that the end marker must begin before size - 20 (79 is found in 100
    // bytes, 80 is not) and that an empty block counts as none. Only the first end marker after
    // the start ends the block, and a start marker at 63, straddling the first 64-position block,
    // is still found at begin 81.
    const Case cases[] = {
        {"plain", 200, {{10, s}, {60, e}}, {{28, 32}}},
        {"no start marker", 200, {{60, e}}, std::nullopt},
        {"no end marker", 200, {{10, s}}, std::nullopt},
        {"empty block", 200, {{10, s}, {28, e}}, std::nullopt},
        {"one byte block", 200, {{10, s}, {29, e}}, {{28, 1}}},
        {"second start marker inside the block", 200, {{10, s}, {40, s}, {80, e}}, {{28, 52}}},
        {"first end marker after the start counts", 200, {{10, s}, {50, e}, {90, e}}, {{28, 22}}},
        {"end marker before the start is ignored", 200, {{0, e}, {20, s}, {70, e}}, {{38, 32}}},
        {"end marker just inside size - 20", 100, {{10, s}, {79, e}}, {{28, 51}}},
        {"end marker at size - 20", 100, {{10, s}, {80, e}}, std::nullopt},
        {"start marker at size - 20", 100, {{80, s}}, std::nullopt},
        {"buffer ends inside a start marker", 30, {{10, s.substr(0, 10)}}, std::nullopt},
        {"too small to scan", 20, {{0, s}}, std::nullopt},
        // The search tests blocks of 64 positions for the first two marker bytes.
        {"start marker across a block boundary", 300, {{63, s}, {150, e}}, {{81, 69}}},
        {"start marker at a block start", 300, {{128, s}, {200, e}}, {{146, 54}}},
        {"first bytes alone are no marker",
         300,
         {{5, s.substr(0, 2)}, {63, s.substr(0, 7)}, {100, s}, {200, e}},
         {{118, 82}}},
        {"end marker at the end of the last whole block", 150, {{10, s}, {127, e}}, {{28, 99}}},
        {"start marker ending beyond size - 20", 200, {{170, s}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer(c.size, 'x');  // exact size, so ASan sees any read past the end
        for (const auto& [offset, text] : c.markers) Put(buffer, offset, text);
        const auto found = Find(buffer);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(found->begin, c.expected->first);
            EXPECT_EQ(found->size, c.expected->second);
            // The location's helpers put the start marker 18 bytes before begin and the end offset
            // just past the 15-byte end marker.
            EXPECT_EQ(found->StartMarkerOffset(), found->begin - 18);
            EXPECT_EQ(found->EndOffset(), found->begin + found->size + 15);
        }
    }
    // A null buffer of size zero finds nothing.
    EXPECT_FALSE(sfx::FindConfigBlock(nullptr, 0));
}

TEST(ConfigBlockScan, OnlyTheFirst20MiBAreSearched) {
    constexpr std::size_t kLimit = 20971520;
    struct Case {
        std::size_t start;
        std::size_t end;
        bool found;
    };
    const Case cases[] = {
        {kLimit - 100, kLimit - 21, true},   // end marker begins just inside 20 MiB - 20
        {kLimit - 100, kLimit - 20, false},  // ... and just outside
        {kLimit + 10, kLimit + 100, false},  // whole block beyond 20 MiB
    };
    // One buffer of 20 MiB plus 1024 bytes is refilled with zeros for each case, so markers from
    // an earlier case cannot be found in a later one.
    Bytes buffer(kLimit + 1024, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        std::fill(buffer.begin(), buffer.end(), 0);
        Put(buffer, c.start, kStartText);
        Put(buffer, c.end, kEndText);
        // Find caps the search at 20 MiB, so the size - 20 rule applies to the cap: an end marker
        // at kLimit - 21 is found, one at kLimit - 20 is not.
        const auto found = Find(buffer);
        ASSERT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(found->EndMarkerOffset(), c.end);
        }
    }
}

TEST(ConfigBlockCipher, BlockSizesWithoutWholeCiphertextGiveEmptyPlaintext) {
    const Bytes valid = EncipherText("[main]\nSetupFileName=a.exe\n");  // 16 + 32 bytes
    // valid is 16 IV bytes plus 32 ciphertext bytes. Each listed size is shorter than the IV, the
    // IV alone, or the IV plus a part block (17, 31, 33, 47). Each must give an empty result,
    // never a partial plaintext.
    for (std::size_t size : {0u, 1u, 16u, 17u, 31u, 33u, 47u}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(sfx::DecipherConfigBlock(valid.data(), size).empty());
    }
    const auto plain = sfx::DecipherConfigBlock(valid.data(), valid.size());
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "[main]\nSetupFileName=a.exe\n");
}

TEST(ConfigBlockCipher, LastByteSaysHowManyBytesToDrop) {
    struct Case {
        std::uint8_t last;
        std::size_t kept;  // of 32 plaintext bytes
    };
    // The plaintext is letters, not padding values, so these cases show that only the last byte is
    // read. Its value is the number of bytes dropped: 0 drops nothing, and any value above 16
    // drops 16, so 17 and 255 both keep 16 of 32.
    const Case cases[] = {{0, 32}, {1, 31}, {15, 17}, {16, 16}, {17, 16}, {255, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.last));
        Bytes plain(32);
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>('a' + i % 26);
        plain.back() = c.last;
        const Bytes block = EncipherRaw(plain);
        const auto out = sfx::DecipherConfigBlock(block.data(), block.size());
        EXPECT_EQ(out, Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(c.kept)));
    }
}

TEST(ConfigBlockCipher, TextOfWholeBlocksRoundTrips) {
    // Padding adds a whole block, so the result is 16 IV bytes plus 48 ciphertext bytes, and
    // deciphering must drop exactly that last block.
    const std::string text(32, 'k');  // padded with a whole block of 16s
    const Bytes block = EncipherText(text);
    ASSERT_EQ(block.size(), 16u + 48u);
    EXPECT_EQ(sfx::DecipherConfigBlock(block.data(), block.size()), ToBytes(text));
}

TEST(ConfigBlockText, DecodesUtf8KeepingTheByteOrderMark) {
    // The bytes are the UTF-8 byte order mark, U+00E4 and U+1F600. The mark is kept as U+FEFF, and
    // U+1F600 becomes the UTF-16 pair D83D DE00, giving four units in all.
    const auto text = sfx::DecodeConfigText(ToBytes("\xEF\xBB\xBF\xC3\xA4\xF0\x9F\x98\x80"));
    ASSERT_TRUE(text);
    ASSERT_EQ(text->size(), 4u);
    EXPECT_EQ((*text)[0], static_cast<wchar_t>(0xFEFF));
    EXPECT_EQ((*text)[1], static_cast<wchar_t>(0xE4));
    EXPECT_EQ((*text)[2], static_cast<wchar_t>(0xD83D));
    EXPECT_EQ((*text)[3], static_cast<wchar_t>(0xDE00));
}

TEST(ConfigBlockRead, FromMappedBytes) {
    struct Case {
        const char* name;
        Bytes package;
        riviru::HResult hr;
        std::wstring text;
    };
    // Dropping the last ciphertext byte leaves 31. A package holding this block is found and read
    // with kOk but gives empty text, just like a block of the IV alone. Invalid or cut UTF-8 and a
    // missing or empty block give kInvalidData.
    Bytes odd = EncipherText("[main]");
    odd.resize(odd.size() - 1);
    const Case cases[] = {
        {"valid", MakePackage(EncipherText("[main]\r\nProductName=X")), riviru::kOk,
         L"[main]\r\nProductName=X"},
        {"ciphertext not whole blocks", MakePackage(odd), riviru::kOk, L""},
        {"IV only", MakePackage(Bytes(16, 1)), riviru::kOk, L""},
        {"invalid UTF-8", MakePackage(EncipherText("a\xC3(b")), riviru::kInvalidData, L""},
        {"cut UTF-8 sequence", MakePackage(EncipherText("ab\xE2\x82")), riviru::kInvalidData, L""},
        {"no block", Bytes(500, 'q'), riviru::kInvalidData, L""},
        {"empty block", MakePackage(Bytes{}), riviru::kInvalidData, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with text that no case expects, so an empty expectation shows the
        // function cleared the text on that path too.
        std::wstring text = L"left over";
        const std::size_t scanned = sfx::ConfigScanSize(c.package.size());
        std::optional<sfx::ConfigBlockLocation> location;
        EXPECT_EQ(sfx::ReadConfigBlockFromMemory(c.package.data(), scanned, text, &location), c.hr);
        EXPECT_EQ(text, c.text);
        // The search's own answer, which the stub takes the archive's offset from.
        const auto expected = sfx::FindConfigBlock(c.package.data(), scanned);
        ASSERT_EQ(location.has_value(), expected.has_value());
        if (location) {
            EXPECT_EQ(location->EndOffset(), expected->EndOffset());
        }
    }
}
