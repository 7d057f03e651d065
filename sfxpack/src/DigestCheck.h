// The package digest as the stub checks it: the stamp in the stub's
// _KVR_DIGEST resource against the SHA-256 of the bytes it covers.
// Holds: DigestCheck and CheckPackageDigest.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "sfx/PackageDigest.h"

namespace sfxpack {

struct DigestCheck {
    enum class Result {
        NoResource,   // a stub older than the digest: the stub runs as before
        Placeholder,  // the resource is all zero: made without a digest
        Matches,
        Differs,    // the stub refuses the package
        Malformed,  // the resource has the wrong size, or its covered bytes cannot lie in the file
    };
    Result result = Result::NoResource;
    std::optional<sfx::DigestStamp> stamp;
    std::optional<sfx::ByteRange> coverage;
    sfx::Sha256Digest actual{};

    bool Refused() const noexcept { return result == Result::Differs || result == Result::Malformed; }
};

// head is the front of the file at path, its PE headers and resources.
DigestCheck CheckPackageDigest(const std::filesystem::path& path, const std::vector<std::uint8_t>& head);

// Lower-case hexadecimal.
std::string HexDigest(const sfx::Sha256Digest& digest);

// One line: what the check found.
std::string DescribeDigestCheck(const DigestCheck& check);

}  // namespace sfxpack
