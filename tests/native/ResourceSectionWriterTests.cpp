#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PackError.h"
#include "SfxPackTestSupport.h"
#include "package/ResourceDirectoryReader.h"
#include "pe/ResourceSectionWriter.h"
#include "pe/ResourceTree.h"

namespace {

using sfxtest::Bytes;
using sfxtest::PutU32;

constexpr std::size_t kOptional = 0x80 + 24;  // where MakeTestStub puts the optional header

// A test stub with the alignments a linker gives, which Replace needs.
sfxtest::TestStub AlignedStub(
    const std::vector<sfxtest::TestResource>& resources = sfxtest::StubPlaceholders()) {
    auto stub = sfxtest::MakeTestStub(resources, 0);
    PutU32(stub.bytes, kOptional + 32, 0x1000);
    PutU32(stub.bytes, kOptional + 36, 0x200);
    return stub;
}

std::string ReplaceFailure(Bytes image, const sfxpack::ResourceTree& tree) {
    try {
        sfxpack::ResourceSectionWriter::Replace(image, tree, "stub.exe");
    } catch (const sfxpack::PackError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(ResourceSectionWriter, ReplacesTheSectionOfATestStub) {
    auto stub = AlignedStub();
    const auto tree = sfxpack::ResourceTree::Read(stub.bytes.data(), stub.bytes.size(), "stub.exe");
    sfxpack::ResourceSectionWriter::Replace(stub.bytes, tree, "stub.exe");
    const auto again = sfxpack::ResourceTree::Read(stub.bytes.data(), stub.bytes.size(), "stub.exe");
    EXPECT_EQ(again.Root().entries.size(), tree.Root().entries.size());
}

TEST(ResourceSectionWriter, AlignmentsTheLoaderRefusesAreRefused) {
    const auto stub = AlignedStub();
    const auto tree = sfxpack::ResourceTree::Read(stub.bytes.data(), stub.bytes.size(), "stub.exe");
    for (const auto& [section, file] : {std::pair<std::uint32_t, std::uint32_t>{0x1000, 0x300},
                                        {0x3000, 0x200},
                                        {0x40000, 0x20000},
                                        {0x1000, 0x7FFFFFFF}}) {
        SCOPED_TRACE(std::to_string(section) + "/" + std::to_string(file));
        Bytes image = stub.bytes;
        PutU32(image, kOptional + 32, section);
        PutU32(image, kOptional + 36, file);
        EXPECT_NE(ReplaceFailure(image, tree).find("alignment that the loader refuses"), std::string::npos);
    }
}

// The new directory is spliced in at the section's bytes: bytes that hold
// the headers as well would lose them.
TEST(ResourceSectionWriter, ASectionOverlappingTheHeadersIsRefused) {
    const auto stub = AlignedStub();
    const auto tree = sfxpack::ResourceTree::Read(stub.bytes.data(), stub.bytes.size(), "stub.exe");
    Bytes image = stub.bytes;
    PutU32(image, stub.rsrcSectionHeader + 20, 0x100);
    EXPECT_NE(ReplaceFailure(image, tree).find("overlap its headers"), std::string::npos);
}

// An empty resource placed last must still lie within the section's bytes,
// or its own reader refuses the section written for it.
TEST(ResourceTree, AnEmptyLastResourceStaysInsideTheSection) {
    const auto stub = AlignedStub({{L"KVRID", 0, Bytes(8, 1)}, {L"KVREMPTY", 0, Bytes{}}});
    const auto tree = sfxpack::ResourceTree::Read(stub.bytes.data(), stub.bytes.size(), "stub.exe");
    constexpr std::uint32_t kRva = 0x3000;
    const Bytes section = tree.Serialize(kRva);
    package::ResourceDirectoryReader reader(section.data(), section.size());
    // Root, RCDATA, the last name, its language: the empty resource's data entry.
    std::uint32_t offset = 0;
    for (int level = 0; level < 3; ++level)
        offset = reader.Table(offset, "a table").entries.back().TargetOffset();
    const package::ResourceDataEntry empty = reader.DataEntry(offset, "the data entry");
    EXPECT_EQ(empty.size, 0u);
    EXPECT_LT(empty.rva - kRva, section.size());
}
