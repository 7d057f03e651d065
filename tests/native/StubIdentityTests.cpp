/*
 * Tests rewriting a stub executable's identity (icon group 128, version resource and manifest
 * execution level) and the checksum written over a finished package. Helpers turn a resource tree
 * into a map of blobs keyed "type/name/language", build an .ico file in memory, and check that a
 * rebuilt image still has aligned, non-overlapping sections, matching header totals and a correct
 * CheckSum. Tests that need the real built stub read it from the SFX_STUB_EXE environment variable
 * into original_ and are skipped when it is unset; each Apply starts from a copy of those bytes.
 * Other tests run the command line through the fixture's Build and Run and match its output and
 * error text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "PeImage.h"
#include "PeResources.h"
#include "SfxPackTestSupport.h"
#include "pe/ExecutionLevel.h"
#include "pe/IconFile.h"
#include "pe/PeChecksum.h"
#include "pe/ResourceSectionWriter.h"
#include "pe/ResourceTree.h"
#include "pe/StubIdentity.h"
#include "pe/VersionInfo.h"

namespace {

namespace fs = std::filesystem;
using sfxpack::ResourceTree;
using sfxtest::Bytes;
using sfxtest::GetU32;
using sfxtest::PutU16;
using sfxtest::PutU32;
using sfxtest::ToBytes;

// Every blob of a resource tree by its path "type/name/language".
std::map<std::string, Bytes> Blobs(const ResourceTree& tree) {
    // Assumes three levels, type, name and language, the last holding data; a std::map keyed by
    // path such as "3/5/0" lets two trees compare equal whatever their entry order.
    std::map<std::string, Bytes> blobs;
    // A numeric id prints in decimal; otherwise the name's characters are copied one by one into a
    // narrow string.
    const auto keyText = [](const sfxpack::ResourceKey& key) {
        return key.id ? std::to_string(*key.id) : std::string(key.name.begin(), key.name.end());
    };
    for (const auto& type : tree.Root().entries) {
        for (const auto& name : type.directory->entries) {
            for (const auto& language : name.directory->entries) {
                blobs[keyText(type.key) + "/" + keyText(name.key) + "/" + keyText(language.key)] =
                    language.data->bytes;
            }
        }
    }
    return blobs;
}

// An .ico file: a 16x16 bitmap image and a 256x256 PNG one (size 0 in the directory).
Bytes MakeIcon(std::size_t pngSize = 300) {
    // A 40-byte bitmap header, 16x16 pixels of 4 bytes and a mask of 16 rows of 4 bytes: 40 + 1024
    // + 64 = 1128 bytes, filled with 0x33 except the header size 40 at offset 0.
    Bytes bitmap(40 + 16 * 16 * 4 + 16 * 4, 0x33);
    PutU32(bitmap, 0, 40);
    Bytes png(pngSize, 0x77);
    // The 8-byte PNG signature at its start marks the second image as PNG; the rest is filler
    // 0x77.
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::copy(std::begin(signature), std::end(signature), png.begin());
    // A 6-byte header and two 16-byte directory entries; the header holds reserved 0, type 1 for
    // icon, and count 2.
    Bytes ico(6 + 2 * 16, 0);
    PutU16(ico, 2, 1);
    PutU16(ico, 4, 2);
    const Bytes* images[] = {&bitmap, &png};
    const std::uint8_t sizes[] = {16, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        // Each entry holds width and height (0 meaning 256), 1 plane, 32 bits per pixel, the image
        // size and its offset; the offset is the .ico size before the image is appended, so the
        // bitmap starts at 38 and the PNG at 38 + 1128 = 1166.
        const std::size_t entry = 6 + 16 * i;
        ico[entry] = sizes[i];
        ico[entry + 1] = sizes[i];
        PutU16(ico, entry + 4, 1);
        PutU16(ico, entry + 6, 32);
        PutU32(ico, entry + 8, static_cast<std::uint32_t>(images[i]->size()));
        PutU32(ico, entry + 12, static_cast<std::uint32_t>(ico.size()));
        ico.insert(ico.end(), images[i]->begin(), images[i]->end());
    }
    return ico;
}

class StubIdentity : public sfxtest::SfxPackTest {
public:
    // The built stub, or false (and the test skipped) when SFX_STUB_EXE is unset.
    bool UseRealStub() {
        // An unset and an empty variable both mean no stub, so the calling test skips.
        const char* path = std::getenv("SFX_STUB_EXE");
        if (path == nullptr || *path == 0) return false;
        stub_ = fs::u8path(path);
        original_ = sfxpack::ReadFileBytes(stub_);
        return true;
    }

    // Works on a copy so original_ stays the reference for comparisons; StubIdentity::Apply
    // changes the copy in place, and the warnings it returns are dropped here.
    Bytes Apply(const sfxpack::StubIdentityOptions& options) {
        Bytes stub = original_;
        sfxpack::StubIdentity::Apply(stub, options, stub_, output_);
        return stub;
    }

    // The stub as read from disk; one test rewrites it to add an icon group before applying
    // options.
    Bytes original_;
};

// A macro rather than a function because GTEST_SKIP returns only from the function it is written
// in, which here is the test body.
#define REQUIRE_REAL_STUB() \
    if (!UseRealStub()) GTEST_SKIP() << "SFX_STUB_EXE does not name the built sfxstub.exe"

// Checks what the loader and signing tools check of a rebuilt image.
void ExpectValidImage(const Bytes& image) {
    // An ASSERT failure here ends only this helper, and the calling test goes on with its own
    // checks.
    std::string problem;
    const auto pe = sfxpack::PeImage::Parse(image.data(), image.size(), problem);
    ASSERT_TRUE(pe) << problem;
    const std::size_t optional = pe->OptionalHeaderOffset();
    const std::uint32_t sectionAlignment = GetU32(image, optional + 32);
    const std::uint32_t fileAlignment = GetU32(image, optional + 36);
    // Running end of the sections in memory and on disk, and the total raw size of sections
    // flagged as initialized data.
    std::uint32_t nextRva = 0;
    std::uint32_t nextOffset = 0;
    std::uint32_t initialized = 0;
    const std::size_t table = optional + pe->OptionalHeaderSize();
    for (std::size_t i = 0; i < pe->Sections().size(); ++i) {
        const auto& s = pe->Sections()[i];
        EXPECT_EQ(s.virtualAddress % sectionAlignment, 0u);
        EXPECT_GE(s.virtualAddress, nextRva) << "section " << i << " overlaps the one before";
        // Virtual sizes round up to the section alignment: a section at 0x1000 with virtual size
        // 0x1234 and alignment 0x1000 ends at 0x3000.
        nextRva =
            s.virtualAddress + (s.virtualSize + sectionAlignment - 1) / sectionAlignment * sectionAlignment;
        // Sections without raw data take no file space and skip the file checks.
        if (s.rawSize != 0) {
            EXPECT_EQ(s.rawOffset % fileAlignment, 0u);
            EXPECT_EQ(s.rawSize % fileAlignment, 0u);
            EXPECT_GE(s.rawOffset, nextOffset);
            nextOffset = s.rawOffset + s.rawSize;
        }
        // Section headers are 40 bytes each; the 32-bit word at 36 holds the characteristics,
        // where 0x40 marks initialized data.
        if (GetU32(image, table + 40 * i + 36) & 0x40) initialized += s.rawSize;
    }
    EXPECT_EQ(GetU32(image, optional + 56), nextRva) << "SizeOfImage";
    // The last raw section must end exactly at the file's end, so no bytes trail the image.
    EXPECT_EQ(nextOffset, image.size()) << "the last section ends the file";
    EXPECT_EQ(GetU32(image, optional + 8), initialized) << "SizeOfInitializedData";
    // The resource data directory must point at the start of a section and match its virtual size.
    const auto resources = pe->DataDirectory(sfxpack::PeImage::kResourceDirectory);
    const auto rsrc =
        std::find_if(pe->Sections().begin(), pe->Sections().end(),
                     [&](const sfxpack::PeSection& s) { return s.virtualAddress == resources.rva; });
    ASSERT_NE(rsrc, pe->Sections().end());
    EXPECT_EQ(resources.size, rsrc->virtualSize);
    // The checksum skips its own field at optional + 64 and must equal the value stored there.
    sfxpack::PeChecksum checksum(optional + 64);
    checksum.Add(image.data(), image.size());
    EXPECT_EQ(GetU32(image, optional + 64), checksum.Finish()) << "CheckSum";
}

// The bytes of the base relocation table.
Bytes Relocations(const Bytes& image) {
    std::string problem;
    const auto pe = sfxpack::PeImage::Parse(image.data(), image.size(), problem);
    // Data directory 5 gives the table's address and size; FileOffsetOf maps them to file bytes,
    // and when it finds none the result is empty.
    const auto directory = pe->DataDirectory(5);
    const auto offset = pe->FileOffsetOf(directory.rva, directory.size, image.size());
    if (!offset) return {};
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(*offset),
                 image.begin() + static_cast<std::ptrdiff_t>(*offset + directory.size));
}

}  // namespace

// Each case runs the packer, expects a nonzero exit, an error text containing the message (a part
// of it, not the whole) and no output file.
TEST_F(StubIdentity, BadInputIsNamedAndNothingIsWritten) {
    const fs::path notIcon = Write("logo.ico", ToBytes("GIF89a, not an icon"));
    Bytes cut = MakeIcon();
    cut.resize(cut.size() - 10);
    const fs::path damaged = Write("cut.ico", cut);
    // The cut icon loses its last 10 bytes, so the PNG image's recorded size runs past the file's
    // end; a version part above 65535, a fifth part and an empty part are each refused.
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--icon", notIcon.string()}, "logo.ico: --icon: not an icon file (.ico)"},
        {{"--icon", damaged.string()}, "lies outside the file"},
        {{"--icon", (dir_ / "missing.ico").string()}, "missing.ico"},
        {{"--version-info", "Flavour=mint"}, "--version-info Flavour: unknown key; give one of FileVersion"},
        {{"--version-info", "FileVersion=1.2.3.70000"}, "is no version number"},
        {{"--version-info", "ProductVersion=1.2.3.4.5"}, "is no version number"},
        {{"--version-info", "FileVersion=1..2"}, "is no version number"},
        {{"--version-info", "ProductName=a", "--version-info", "ProductName=b"}, "given twice"},
        {{"--version-info", "ProductName=\xFF"}, "not valid UTF-8"},
        {{"--version-info", "ProductName"}, "--version-info expects KEY=VALUE"},
        {{"--execution-level", "root"}, "--execution-level root: unknown level; give asInvoker"},
        // The test stub has no version resource, icon or manifest.
        {{"--version-info", "ProductName=x"}, "the stub has no readable version resource"},
        {{"--execution-level", "asInvoker"}, "the stub has no application manifest"},
        {{"--icon", Write("good.ico", MakeIcon()).string()}, "the stub has no icon group 128"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Build(c.options), 0) << c.message;
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        EXPECT_FALSE(fs::exists(output_)) << c.message;
    }
}

// Read finds the attribute despite a namespace prefix, another attribute before it, spaces around
// '=' and single quotes; Rewrite swaps only the 20 characters of the value and keeps every other
// byte, and an element whose name merely begins with requestedExecutionLevel is not taken.
TEST_F(StubIdentity, ExecutionLevelIsRewrittenInPlace) {
    const std::string manifest =
        "<a><trustInfo><ms:requestedExecutionLevel  uiAccess='false' level = 'requireAdministrator'/>"
        "</trustInfo></a>";
    Bytes bytes = ToBytes(manifest);
    EXPECT_EQ(sfxpack::ExecutionLevel::Read(bytes), "requireAdministrator");
    ASSERT_TRUE(sfxpack::ExecutionLevel::Rewrite(bytes, "asInvoker"));
    std::string expected = manifest;
    expected.replace(expected.find("requireAdministrator"), 20, "asInvoker");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    Bytes none = ToBytes("<a><requestedExecutionLevelX level='x'/></a>");
    EXPECT_FALSE(sfxpack::ExecutionLevel::Rewrite(none, "asInvoker"));
    EXPECT_FALSE(sfxpack::ExecutionLevel::Read(none));
}

// Parse followed by Serialize returns the identical bytes; requireAdministrator is the level the
// stub's manifest already holds, so the rebuild's resources must equal the stub's blob by blob.
TEST_F(StubIdentity, RealStubResourcesRoundTripUnchanged) {
    REQUIRE_REAL_STUB();
    const auto tree = ResourceTree::Read(original_.data(), original_.size(), stub_);
    const auto* version = tree.First(ResourceTree::kVersionType, 1);
    ASSERT_NE(version, nullptr);
    const auto info = sfxpack::VersionInfo::Parse(version->bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Serialize(), version->bytes) << "an unchanged version resource is written back as it was";
    // A rebuild with an unchanged tree keeps every resource and a valid image.
    sfxpack::StubIdentityOptions options;
    options.executionLevel = "requireAdministrator";
    const Bytes rebuilt = Apply(options);
    ExpectValidImage(rebuilt);
    EXPECT_EQ(Blobs(ResourceTree::Read(rebuilt.data(), rebuilt.size(), stub_)), Blobs(tree));
}

TEST_F(StubIdentity, RebuiltStubKeepsEveryOtherResourceAndAValidImage) {
    REQUIRE_REAL_STUB();
    sfxpack::StubIdentityOptions options;
    options.icon =
        Write("product.ico", MakeIcon(200000));  // grows .rsrc past a section alignment: .reloc moves
    options.versionInfo = {{"FileVersion", "2.10.300.4000"},
                           {"ProductVersion", "7.1"},
                           {"ProductName", "Zorbix \xE2\x9C\x93 Suite"},
                           {"CompanyName", "Zorbix Ltd"},
                           {"FileDescription", "Zorbix setup"},
                           {"LegalCopyright", "(C) Zorbix"},
                           {"OriginalFilename", "zorbix-setup.exe"},
                           {"InternalName", "zorbix"},
                           {"Comments", "a comment the stub had not"}};
    options.executionLevel = "asInvoker";
    const Bytes rebuilt = Apply(options);
    ExpectValidImage(rebuilt);
    // The relocation table moves to a higher address, but its bytes stay the same.
    EXPECT_EQ(Relocations(rebuilt), Relocations(original_));
    {
        std::string problem;
        const auto before = sfxpack::PeImage::Parse(original_.data(), original_.size(), problem);
        const auto after = sfxpack::PeImage::Parse(rebuilt.data(), rebuilt.size(), problem);
        EXPECT_GT(after->DataDirectory(5).rva, before->DataDirectory(5).rva) << ".reloc moved";
        // Everything before the resource section is unchanged but the header fields.
        const std::uint32_t rsrcOffset = before->Sections()[8].rawOffset;
        EXPECT_TRUE(
            std::equal(original_.begin() + 0x400, original_.begin() + rsrcOffset, rebuilt.begin() + 0x400));
    }

    const auto beforeTree = ResourceTree::Read(original_.data(), original_.size(), stub_);
    const auto afterTree = ResourceTree::Read(rebuilt.data(), rebuilt.size(), stub_);
    auto before = Blobs(beforeTree);
    auto after = Blobs(afterTree);
    // The icons, the group, the version and the manifest changed; nothing else.
    const auto oldIds =
        sfxpack::IconFile::GroupIds(beforeTree.First(ResourceTree::kGroupIconType, 128)->bytes);
    const auto newIds =
        sfxpack::IconFile::GroupIds(afterTree.First(ResourceTree::kGroupIconType, 128)->bytes);
    ASSERT_EQ(newIds.size(), 2u);
    const auto icon = sfxpack::IconFile::Parse(sfxpack::ReadFileBytes(options.icon), options.icon);
    for (std::size_t i = 0; i < newIds.size(); ++i) {
        // The group lists its images in .ico order, bitmap first, and each is stored with its
        // bytes unchanged.
        EXPECT_EQ(afterTree.First(ResourceTree::kIconType, newIds[i])->bytes, icon.Images()[i].bytes);
    }
    EXPECT_EQ(sfxpack::IconFile::GroupSizes(afterTree.First(ResourceTree::kGroupIconType, 128)->bytes),
              (std::vector<std::pair<unsigned, unsigned>>{{16, 16}, {256, 256}}));
    // Removes every key that starts with prefix; rfind at position 0 tests the start only, and
    // erase returns the next iterator.
    const auto drop = [](std::map<std::string, Bytes>& blobs, const std::string& prefix) {
        for (auto it = blobs.begin(); it != blobs.end();)
            it = it->first.rfind(prefix, 0) == 0 ? blobs.erase(it) : std::next(it);
    };
    for (const auto id : oldIds) drop(before, "3/" + std::to_string(id) + "/");
    for (const auto id : newIds) drop(after, "3/" + std::to_string(id) + "/");
    // Types 14, 16 and 24 are the icon group, version and manifest, and 3 holds single icons; each
    // of these changed on purpose.
    for (const char* changed : {"14/128/", "16/1/", "24/1/"}) {
        drop(before, changed);
        drop(after, changed);
    }
    // Keeps the final comparison from passing on two empty maps.
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before) << "every other resource is kept byte for byte";

    // The version: strings, the fixed numbers, the stub's own keys.
    const auto version = sfxpack::VersionInfo::Parse(afterTree.First(ResourceTree::kVersionType, 1)->bytes);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->FileVersion(), (sfxpack::VersionInfo::Numbers{2, 10, 300, 4000}));
    EXPECT_EQ(version->ProductVersion(), (sfxpack::VersionInfo::Numbers{7, 1, 0, 0}));
    std::map<std::u16string, std::u16string> strings;
    for (const auto& [key, value] : version->Strings()) strings[key] = value;
    EXPECT_EQ(strings[u"ProductName"], u"Zorbix \u2713 Suite");
    EXPECT_EQ(strings[u"FileVersion"], u"2.10.300.4000");
    EXPECT_EQ(strings[u"ProductVersion"], u"7.1");
    EXPECT_EQ(strings[u"Comments"], u"a comment the stub had not");
    EXPECT_EQ(strings[u"OriginalFilename"], u"zorbix-setup.exe");
    // Keys the stub's version resource held and the options did not name remain.
    EXPECT_EQ(strings[u"KV_Culture"], u"en-II");
    EXPECT_EQ(strings[u"KV_StubConfig"], u"Release");
    EXPECT_EQ(strings[u"KV_StubVersion"], u"1.6.2.0");

    // The manifest: the level only.
    const auto& oldManifest = beforeTree.First(ResourceTree::kManifestType, 1)->bytes;
    std::string expected(oldManifest.begin(), oldManifest.end());
    // 22 is the length of "requireAdministrator" with its two double quotes; only that value
    // changes.
    expected.replace(expected.find("\"requireAdministrator\""), 22, "\"asInvoker\"");
    const auto& newManifest = afterTree.First(ResourceTree::kManifestType, 1)->bytes;
    EXPECT_EQ(std::string(newManifest.begin(), newManifest.end()), expected);
}

TEST_F(StubIdentity, TextVersionKeepsTheFixedNumbersWithAWarning) {
    REQUIRE_REAL_STUB();
    sfxpack::StubIdentityOptions options;
    options.versionInfo = {{"ProductVersion", "2024 beta"}};
    Bytes stub = original_;
    const auto warnings = sfxpack::StubIdentity::Apply(stub, options, stub_, output_);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("the fixed product version stays 1.6.2.0"), std::string::npos) << warnings[0];
    const auto tree = ResourceTree::Read(stub.data(), stub.size(), stub_);
    const auto version = sfxpack::VersionInfo::Parse(tree.First(ResourceTree::kVersionType, 1)->bytes);
    EXPECT_EQ(version->ProductVersion(), (sfxpack::VersionInfo::Numbers{1, 6, 2, 0}));
    ExpectValidImage(stub);
}

TEST_F(StubIdentity, PackageOfARebuiltStubIsStampedAndChecksummed) {
    REQUIRE_REAL_STUB();
    const fs::path icon = Write("product.ico", MakeIcon());
    // The package gets all three identity options and the stamp KVRID=zorbix, while the stub file
    // named must stay as it was.
    ASSERT_EQ(Build({"--icon", icon.string(), "--version-info", "FileVersion=3.0", "--execution-level",
                     "highestAvailable", "--stamp", "KVRID=zorbix"}),
              0)
        << err_;
    EXPECT_EQ(sfxpack::ReadFileBytes(stub_), original_) << "the stub given is never changed";
    const Bytes package = sfxtest::ReadAll(output_);
    const auto resources = sfxpack::PeResources::Read(package.data(), package.size(), output_);
    // _KVR_VERIFY holds the whole package's size as a 64-bit value at the resource's file offset.
    EXPECT_EQ(sfxtest::GetU64(package, resources.Find(L"_KVR_VERIFY")->offset), package.size());
    // KVRID's value is read as a zero-terminated string at its offset.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(package.data() + resources.Find(L"KVRID")->offset)),
              "zorbix");
    std::string problem;
    const auto pe = sfxpack::PeImage::Parse(package.data(), package.size(), problem);
    // The CheckSum covers the final package, stamps included, so it matches only if stamping came
    // first.
    sfxpack::PeChecksum checksum(pe->OptionalHeaderOffset() + 64);
    checksum.Add(package.data(), package.size());
    EXPECT_EQ(GetU32(package, pe->OptionalHeaderOffset() + 64), checksum.Finish())
        << "the checksum covers the whole package";

    ASSERT_EQ(Run({"inspect", output_.string()}), 0) << err_;
    EXPECT_NE(out_.find("icon 128:      16x16, 256x256\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("version:       file 3.0.0.0, product 1.6.2.0\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("FileVersion = \"3.0\"\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("execution:     highestAvailable\n"), std::string::npos) << out_;
    ASSERT_EQ(Run({"verify", output_.string()}), 0) << out_ << err_;
}

// With stamping alone the package, within the stub's length, differs from the stub only in the
// three stamped resources: those are copied back from the stub, and anything past the stub's
// length is cut off, before comparing.
TEST_F(StubIdentity, WithoutTheOptionsTheStubIsOnlyStamped) {
    REQUIRE_REAL_STUB();
    ASSERT_EQ(Build({"--stamp", "KVRID=abc"}), 0) << err_;
    Bytes package = sfxtest::ReadAll(output_);
    package.resize(original_.size());
    const auto resources = sfxpack::PeResources::Read(original_.data(), original_.size(), stub_);
    for (const auto* name : {L"KVRID", L"_KVR_VERIFY", L"_KVR_DIGEST"}) {
        const auto* r = resources.Find(name);
        std::copy_n(original_.begin() + static_cast<std::ptrdiff_t>(r->offset), r->size,
                    package.begin() + static_cast<std::ptrdiff_t>(r->offset));
    }
    EXPECT_EQ(package, original_);
    ASSERT_EQ(Run({"inspect", output_.string()}), 0) << err_;
    // With no --execution-level the stub's requireAdministrator stays, and both fixed versions
    // stay 1.6.2.0.
    EXPECT_NE(out_.find("execution:     requireAdministrator\n"), std::string::npos) << out_;
    EXPECT_NE(out_.find("version:       file 1.6.2.0, product 1.6.2.0\n"), std::string::npos) << out_;
}

TEST(PeChecksum, SumsWordsWithCarriesSkipsItsFieldAndAddsTheLength) {
    const Bytes words = {0xFF, 0xFF, 0x02, 0x00};  // 0xFFFF + 2 = 0x10001, folded 2
    // Offset 100 lies past the data, so nothing is skipped; 0x10001 folds its carry into the low
    // 16 bits as 2, and Finish adds the length 4 for 6.
    sfxpack::PeChecksum folded(100);
    folded.Add(words.data(), words.size());
    EXPECT_EQ(folded.Finish(), 2u + 4u);

    const Bytes odd = {1, 0, 0xAA, 0xBB, 0xCC, 0xDD, 2, 0, 3};  // field at 2 read as zero, odd last byte
    // The field is the 4 bytes from offset 2, read as zero; words 0x0001 and 0x0002 and the lone
    // last byte 3 sum to 6, and the length 9 brings it to 15.
    sfxpack::PeChecksum whole(2);
    whole.Add(odd.data(), odd.size());
    EXPECT_EQ(whole.Finish(), 1u + 2u + 3u + 9u);
    // Chunks of 3 bytes split words and the skipped field across Add calls; the result must equal
    // a single Add, so state carries from call to call.
    sfxpack::PeChecksum pieces(2);
    for (std::size_t at = 0; at < odd.size(); at += 3)
        pieces.Add(odd.data() + at, std::min<std::size_t>(3, odd.size() - at));
    EXPECT_EQ(pieces.Finish(), whole.Finish());
}

TEST_F(StubIdentity, OtherIconGroupsAndTheImagesTheyShareAreKept) {
    REQUIRE_REAL_STUB();
    // A stub with a second group 200 that shares the first image of group 128.
    auto tree = ResourceTree::Read(original_.data(), original_.size(), stub_);
    const auto oldIds = sfxpack::IconFile::GroupIds(tree.First(ResourceTree::kGroupIconType, 128)->bytes);
    ASSERT_GE(oldIds.size(), 2u);
    Bytes group = tree.First(ResourceTree::kGroupIconType, 128)->bytes;
    // The count at offset 4 becomes 1 and only the header and the first 14-byte entry are kept, so
    // group 200 names just the first image of group 128.
    PutU16(group, 4, 1);
    group.resize(6 + 14);
    auto* groups = tree.Root().Find(sfxpack::ResourceKey::Id(ResourceTree::kGroupIconType));
    // Group 200 gets one language entry, id 0, holding those bytes.
    auto& entry = groups->directory->InsertId(200);
    entry.directory = std::make_unique<sfxpack::ResourceDirectory>();
    sfxpack::ResourceEntry language;
    language.key = sfxpack::ResourceKey::Id(0);
    language.data = std::make_unique<sfxpack::ResourceData>(sfxpack::ResourceData{group, 0});
    entry.directory->entries.push_back(std::move(language));
    // Writes the changed tree back into original_, so Apply below starts from a stub with both
    // groups.
    sfxpack::ResourceSectionWriter::Replace(original_, tree, stub_);
    ExpectValidImage(original_);

    sfxpack::StubIdentityOptions options;
    options.icon = Write("product.ico", MakeIcon());
    const Bytes rebuilt = Apply(options);
    ExpectValidImage(rebuilt);
    const auto after = ResourceTree::Read(rebuilt.data(), rebuilt.size(), stub_);
    ASSERT_NE(after.First(ResourceTree::kGroupIconType, 200), nullptr);
    EXPECT_EQ(after.First(ResourceTree::kGroupIconType, 200)->bytes, group);
    // The image group 200 shares must survive the icon swap with its bytes unchanged.
    const auto* shared = after.First(ResourceTree::kIconType, oldIds[0]);
    ASSERT_NE(shared, nullptr) << "an image another group uses stays";
    EXPECT_EQ(shared->bytes, tree.First(ResourceTree::kIconType, oldIds[0])->bytes);
    const auto newIds = sfxpack::IconFile::GroupIds(after.First(ResourceTree::kGroupIconType, 128)->bytes);
    ASSERT_EQ(newIds.size(), 2u);
    const auto* icons = after.Root().Find(sfxpack::ResourceKey::Id(ResourceTree::kIconType));
    EXPECT_EQ(icons->directory->entries.size(), 3u)
        << "the shared image and the two new ones; the old group's own go";
    const auto icon = sfxpack::IconFile::Parse(sfxpack::ReadFileBytes(options.icon), options.icon);
    for (std::size_t i = 0; i < newIds.size(); ++i) {
        // New ids must not reuse the id of the image that was kept.
        EXPECT_NE(newIds[i], oldIds[0]);
        EXPECT_EQ(after.First(ResourceTree::kIconType, newIds[i])->bytes, icon.Images()[i].bytes);
    }
}
