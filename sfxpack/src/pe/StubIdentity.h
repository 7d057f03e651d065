// The product's identity in a stub: its icon (group 128), the strings and
// numbers of its version resource and the execution level its manifest
// requests. Applying any of them rebuilds the stub's resource section;
// without them the stub is left alone.
// Holds: StubIdentityOptions, StubIdentity.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace sfxpack {

struct StubIdentityOptions {
    std::filesystem::path icon;                                    // an .ico file, or empty
    std::vector<std::pair<std::string, std::string>> versionInfo;  // KEY=VALUE, UTF-8
    std::string executionLevel;                                    // empty: the stub's own

    bool Empty() const noexcept { return icon.empty() && versionInfo.empty() && executionLevel.empty(); }
};

class StubIdentity {
public:
    static constexpr std::uint16_t kIconGroup = 128;

    // The version keys that --version-info sets.
    static const std::vector<std::string>& VersionKeys();

    // What is wrong with the options themselves (an unknown or repeated
    // version key, a value that is not UTF-8, a dotted version number out of
    // range, an unknown level), naming the option; nothing when they can be
    // applied to a stub. The command line refuses them with it.
    static std::optional<std::string> OptionsProblem(const StubIdentityOptions& options);

    // Rewrites stub (read from stubFile) with the options; returns warnings.
    // PackError, with stub unchanged, on an unusable icon file, an unknown or
    // repeated version key, a value that is not UTF-8, a dotted version
    // number out of range, an unknown level, or a stub lacking what is to be
    // changed. Errors about the options name optionFile (the output).
    static std::vector<std::string> Apply(std::vector<std::uint8_t>& stub, const StubIdentityOptions& options,
                                          const std::filesystem::path& stubFile,
                                          const std::filesystem::path& optionFile);

    // Lines for sfxpack inspect: the icon sizes of group 128, the version
    // strings and numbers and the requested execution level.
    static void Describe(const std::uint8_t* data, std::size_t size, const std::filesystem::path& file,
                         std::ostream& out);
};

}  // namespace sfxpack
