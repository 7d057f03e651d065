/*
 * Repeats the stub's file-size check on a package's first bytes. The file must start with MZ and
 * point to a PE signature whose header fields lie within the mapped bytes. Its size must then
 * match either the end of its certificate table or, for an unsigned file, the 8-byte value stamped
 * into the RCDATA resource _KVR_VERIFY. CheckPackageSize records what it found and a problem text
 * in a SizeCheck, in the stub's own wording where there is one. DescribeSizeCheck turns that into
 * one line, and the path overload reads up to kResourceReadLimit bytes and hands them to the
 * buffer overload.
 */
#include "SizeCheck.h"

#include <algorithm>
#include <vector>

#include "FileBytes.h"
#include "PackError.h"
#include "PeResources.h"
#include "StubStamper.h"
#include "package/ByteOrder.h"

namespace sfxpack {

namespace {

// The field of the MZ header that holds the offset of the PE signature.
constexpr std::size_t kHeaderOffsetField = 0x3C;
constexpr std::size_t kCertificateOffsetField = 152;  // from "PE\0\0": data directory 4 of a PE32 header
constexpr std::size_t kCertificateSizeField = 156;

// The stub's own texts for a refused file.
const char kNotExe[] = "File does not have EXE format.";
const char kBadPeSignature[] = "Invalid PE signature.";
const char kNoStampedSize[] = "Resource _KVR_VERIFY is not found.";

// A PackError from reading the resources becomes stampProblem instead of an exception, so a
// damaged resource section still yields a SizeCheck.
void ReadStampedSize(const std::uint8_t* head, std::size_t headSize, const std::filesystem::path& path,
                     SizeCheck& check) {
    try {
        const PeResources resources = PeResources::Read(head, headSize, path);
        const PeResource* resource = resources.Find(kPackageSizeResource);
        if (!resource) {
            check.stampProblem = "no RCDATA resource _KVR_VERIFY";
        } else if (resource->size != kPackageSizeResourceSize) {
            check.stampProblem = "_KVR_VERIFY has " + std::to_string(resource->size) + " bytes, not 8";
        } else {
            check.stampedSize = package::ReadU64(head + resource->offset);
        }
    } catch (const PackError& e) {
        check.stampProblem = e.what();
    }
}

}  // namespace

SizeCheck CheckPackageSize(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
                           const std::filesystem::path& path) {
    SizeCheck check;
    check.actual = fileSize;
    // The stub maps the headers by the low 32 bits of the file size.
    const std::size_t mapped =
        std::min<std::size_t>({headSize, kHeaderReadLimit, static_cast<std::size_t>(fileSize & 0xFFFFFFFFu)});
    if (mapped < 2 || head[0] != 'M' || head[1] != 'Z') {
        check.problem = kNotExe;
        return check;
    }
    // When the mapped bytes are too short to hold that offset, pe is set to mapped, and the next
    // test refuses it as a bad PE signature.
    const std::uint32_t pe =
        mapped >= kHeaderOffsetField + 4 ? package::ReadU32(head + kHeaderOffsetField) : mapped;
    // The certificate directory must lie in the mapped bytes as well.
    if (pe > mapped || mapped - pe < kCertificateSizeField + 4 || head[pe] != 'P' || head[pe + 1] != 'E' ||
        head[pe + 2] != 0 || head[pe + 3] != 0) {
        check.problem = kBadPeSignature;
        return check;
    }
    // A nonzero certificate offset marks the file as signed, and the stamped size is then not
    // consulted.
    const std::uint32_t certificateOffset = package::ReadU32(head + pe + kCertificateOffsetField);
    if (certificateOffset != 0) {
        check.certificate =
            CertificateTable{certificateOffset, package::ReadU32(head + pe + kCertificateSizeField)};
        // A 32-bit sum, as the stub computes it.
        check.expected = static_cast<std::uint32_t>(certificateOffset + check.certificate->size);
    } else {
        // The resources are read from all of head, not just the mapped part.
        ReadStampedSize(head, headSize, path, check);
        if (!check.stampedSize) {
            check.problem = kNoStampedSize;
            return check;
        }
        check.expected = *check.stampedSize;
    }
    // Example: a stamped size of 5000 on a 5008-byte file gives 'expected file size 5000, actual
    // file size 5008'.
    if (check.expected != check.actual) {
        check.problem = "expected file size " + std::to_string(check.expected) + ", actual file size " +
                        std::to_string(check.actual);
    }
    return check;
}

std::string DescribeSizeCheck(const SizeCheck& check) {
    // stampProblem is set only in the unsigned branch, and the note on the expected size is added
    // only once a size was found.
    const std::string basis = check.certificate ? "the certificate table" : "_KVR_VERIFY";
    if (check.Passed()) {
        return std::to_string(check.actual) + " bytes, as " + basis + " says";
    }
    std::string text = check.problem;
    if (!check.stampProblem.empty()) text += " (" + check.stampProblem + ")";
    if (check.certificate || check.stampedSize) text += " (expected size from " + basis + ")";
    return text;
}

SizeCheck CheckPackageSize(const std::filesystem::path& path) {
    const std::uint64_t size = FileSizeOf(path);
    const auto head =
        ReadFileHead(path, static_cast<std::size_t>(std::min<std::uint64_t>(size, kResourceReadLimit)));
    return CheckPackageSize(head.data(), head.size(), size, path);
}

}  // namespace sfxpack
