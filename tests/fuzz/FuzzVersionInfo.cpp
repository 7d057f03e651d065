// A version resource (VS_VERSIONINFO) as sfxpack reads and rewrites it for
// --version-info: parsed into its blocks and written back. What is written
// must parse again with the same strings and numbers and write the same
// bytes once more; after the edits sfxpack makes (a string set, the fixed
// numbers set) it must still parse and hold them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzText.h"
#include "pe/VersionInfo.h"

namespace {

using sfxpack::VersionInfo;

void CheckWrittenBack(const VersionInfo& version) {
    const std::vector<std::uint8_t> bytes = version.Serialize();
    const std::optional<VersionInfo> again = VersionInfo::Parse(bytes);
    SFX_FUZZ_EXPECT(again.has_value());
    SFX_FUZZ_EXPECT(again->Strings() == version.Strings());
    SFX_FUZZ_EXPECT(again->FileVersion() == version.FileVersion());
    SFX_FUZZ_EXPECT(again->ProductVersion() == version.ProductVersion());
    SFX_FUZZ_EXPECT(again->Serialize() == bytes);
}

void CheckEdited(VersionInfo version) {
    const VersionInfo::Numbers numbers{2, 10, 300, 4000};
    version.SetString(u"ProductName", u"Fuzzed \u00DF");
    version.SetFileVersion(numbers);
    const std::optional<VersionInfo> edited = VersionInfo::Parse(version.Serialize());
    SFX_FUZZ_EXPECT(edited.has_value());
    SFX_FUZZ_EXPECT(edited->FileVersion() == numbers);
    SFX_FUZZ_EXPECT(edited->Strings() == version.Strings());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<VersionInfo> version =
        VersionInfo::Parse(std::vector<std::uint8_t>(data, data + size));
    if (!version) return 0;
    CheckWrittenBack(*version);
    CheckEdited(*version);
    return 0;
}
