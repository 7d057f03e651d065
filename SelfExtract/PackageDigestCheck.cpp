/*
 * Finds the digest stamp among the loaded image's RCDATA resources, asks DigestCoverage which
 * bytes of the held file it covers, hashes those bytes with SHA-256 in 1 MiB reads through
 * PackageFile::ReadAt and compares the result with the stamped digest. Each early exit leaves its
 * verdict in the returned struct: NotStamped for a missing resource or a placeholder, Unfit for a
 * malformed stamp or a range that does not fit, and ReadFailed with the HRESULT when sizing or
 * reading fails.
 */
#include "PackageDigestCheck.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Large reads keep the pass as fast as the disk; the hashing dominates.
constexpr std::uint32_t kChunk = 1 << 20;

}  // namespace

PackageDigestCheck CheckPackageDigest(HMODULE image, const PackageFile& package) {
    PackageDigestCheck check;
    const HRSRC found = ::FindResourceW(image, sfx::kDigestResourceName, RT_RCDATA);
    if (found == nullptr) return check;
    const HGLOBAL loaded = ::LoadResource(image, found);
    // A failed load or lock gives a null pointer and a size of 0, which ReadDigestStamp then
    // judges; SizeofResource is asked only when data exists.
    const auto* data = static_cast<const std::uint8_t*>(loaded ? ::LockResource(loaded) : nullptr);
    sfx::DigestStamp stamp;
    switch (sfx::ReadDigestStamp(data, data ? ::SizeofResource(image, found) : 0, stamp)) {
        case sfx::DigestStampState::Placeholder:
            return check;
        case sfx::DigestStampState::Malformed:
            check.verdict = PackageDigestCheck::Verdict::Unfit;
            return check;
        case sfx::DigestStampState::Stamped:
            break;
    }
    // The headers as the system mapped them: the image's own, whatever the
    // file now holds.
    const auto* base = reinterpret_cast<const std::uint8_t*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    std::uint64_t fileSize = 0;
    if (const riviru::HResult hr = package.Size(fileSize); hr != riviru::kOk) {
        check.verdict = PackageDigestCheck::Verdict::ReadFailed;
        check.readError = hr;
        return check;
    }
    // SizeOfHeaders comes from the mapped image and the size from the held file, so the range is
    // placed against both.
    const std::optional<sfx::ByteRange> coverage =
        sfx::DigestCoverage(base, nt->OptionalHeader.SizeOfHeaders, fileSize, stamp.coveredSize);
    if (!coverage) {
        check.verdict = PackageDigestCheck::Verdict::Unfit;
        return check;
    }
    check.coverage = *coverage;
    sfx::Sha256Hasher hasher;
    std::vector<std::uint8_t> buffer(kChunk);
    // The offset advances by what each read returned, so a short read is followed by another at
    // the new offset; a 2.5 MiB range takes reads of 1 MiB, 1 MiB and 0.5 MiB.
    for (std::uint64_t offset = coverage->offset; offset < coverage->End();) {
        const auto want =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, coverage->End() - offset));
        std::uint32_t got = 0;
        riviru::HResult hr = package.ReadAt(offset, buffer.data(), want, got);
        // A successful read of zero bytes means the file ended before the range; without this
        // error the loop would repeat the same offset forever.
        if (hr == riviru::kOk && got == 0) hr = riviru::kHandleEof;
        if (hr != riviru::kOk) {
            check.verdict = PackageDigestCheck::Verdict::ReadFailed;
            check.readError = hr;
            return check;
        }
        hasher.Update(buffer.data(), got);
        offset += got;
    }
    check.verdict = hasher.Finish() == stamp.digest ? PackageDigestCheck::Verdict::Matches
                                                    : PackageDigestCheck::Verdict::Differs;
    return check;
}
