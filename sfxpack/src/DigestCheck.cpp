/*
 * Checks a package's stamped SHA-256 digest against the bytes that the stamp covers, and turns the
 * outcome into one line of text. CheckPackageDigest looks for the digest resource in the file head
 * that was already read, then reads its stamp. It works out the covered byte range from the head
 * and the file's size, then streams that range from disk through a hasher. Each early return
 * leaves the fields not yet reached at their defaults. DescribeDigestCheck reads stamp and
 * coverage only for the results where they were set, and HexDigest turns digests into text for it.
 */
#include "DigestCheck.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "FileBytes.h"
#include "PackError.h"
#include "PeResources.h"

namespace sfxpack {

// Resource offsets index straight into head, so the resource is read from the bytes already in
// memory. When the head has no digest resource, the result stays at its default, NoResource.
DigestCheck CheckPackageDigest(const std::filesystem::path& path, const std::vector<std::uint8_t>& head) {
    DigestCheck check;
    const PeResources resources = PeResources::Read(head.data(), head.size(), path);
    const PeResource* resource = resources.Find(sfx::kDigestResourceName);
    if (!resource) return check;
    sfx::DigestStamp stamp;
    switch (sfx::ReadDigestStamp(head.data() + resource->offset, resource->size, stamp)) {
        case sfx::DigestStampState::Placeholder:
            check.result = DigestCheck::Result::Placeholder;
            return check;
        case sfx::DigestStampState::Malformed:
            check.result = DigestCheck::Result::Malformed;
            return check;
        case sfx::DigestStampState::Stamped:
            break;
    }
    check.stamp = stamp;
    // DigestCoverage gives no range when stamp.coveredSize cannot fit in the file as laid out. The
    // stamp stays set in that case, and DescribeDigestCheck uses it to tell this Malformed case
    // from a resource of the wrong size.
    check.coverage = sfx::DigestCoverage(head.data(), head.size(), FileSizeOf(path), stamp.coveredSize);
    if (!check.coverage) {
        check.result = DigestCheck::Result::Malformed;
        return check;
    }
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(check.coverage->offset));
    sfx::Sha256Hasher hasher;
    // A 1 MiB buffer (1 << 20 bytes) bounds memory however large the covered range is. For
    // example, a 2.5 MiB range is hashed in chunks of 1 MiB, 1 MiB and 0.5 MiB.
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t left = check.coverage->size; left != 0;) {
        const auto chunk = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
        // A short read, such as a file that got shorter after its size was taken, ends the check
        // with an exception rather than a digest of only part of the range.
        if (!in.read(buffer.data(), chunk)) throw PackError(path, "cannot be read");
        hasher.Update(buffer.data(), static_cast<std::size_t>(chunk));
        left -= static_cast<std::uint64_t>(chunk);
    }
    check.actual = hasher.Finish();
    // The two digests are compared as whole byte arrays, so any single differing byte gives
    // Differs.
    check.result = check.actual == stamp.digest ? DigestCheck::Result::Matches : DigestCheck::Result::Differs;
    return check;
}

std::string HexDigest(const sfx::Sha256Digest& digest) {
    std::string text;
    for (const std::uint8_t byte : digest) {
        char hex[3];
        // Each byte becomes exactly two lower-case digits, and the third char holds snprintf's
        // terminator. For example, 0x0A becomes "0a", and a 32-byte digest becomes 64 characters.
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}

std::string DescribeDigestCheck(const DigestCheck& check) {
    switch (check.result) {
        case DigestCheck::Result::NoResource:
            return "none (the stub has no _KVR_DIGEST resource)";
        case DigestCheck::Result::Placeholder:
            return "none (_KVR_DIGEST is not stamped)";
        case DigestCheck::Result::Malformed:
            // A stamp here means the resource was read but its covered range did not fit the file.
            // Without a stamp, the resource itself had the wrong size.
            if (check.stamp) {
                return "stamped for " + std::to_string(check.stamp->coveredSize) +
                       " bytes after the image, which do not end where the file (or its certificate table) "
                       "begins";
            }
            return "_KVR_DIGEST does not have " + std::to_string(sfx::kDigestStampSize) + " bytes";
        case DigestCheck::Result::Matches:
            return "SHA-256 " + HexDigest(check.actual) + " of " + std::to_string(check.coverage->size) +
                   " bytes from offset " + std::to_string(check.coverage->offset) + ", matches";
        case DigestCheck::Result::Differs:
            return "SHA-256 of " + std::to_string(check.coverage->size) + " bytes from offset " +
                   std::to_string(check.coverage->offset) + " is " + HexDigest(check.actual) + ", stamped " +
                   HexDigest(check.stamp->digest) + ": the package was changed after it was built";
    }
    // Reached only for a result value outside the enumerators, in which case the caller gets an
    // empty line.
    return {};
}

}  // namespace sfxpack
