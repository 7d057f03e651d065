#include "SizeCheck.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "FileBytes.h"
#include "PackError.h"
#include "PeResources.h"
#include "package/ReadLimits.h"

namespace sfxpack {

namespace {

// _KVR_VERIFY's value as the stub reads it from the resources in head, or
// nullopt with the reason in check.stampProblem.
std::optional<std::uint64_t> ReadStampedSize(const std::uint8_t* head, std::size_t headSize,
                                             const std::filesystem::path& path, SizeCheckReport& check) {
    try {
        const PeResources resources = PeResources::Read(head, headSize, path);
        const PeResource* resource = resources.Find(package::kPackageSizeResource);
        if (!resource) {
            check.stampProblem = "no RCDATA resource _KVR_VERIFY";
            return std::nullopt;
        }
        const auto value = package::StampedSizeValue(head + resource->offset, resource->size);
        if (!value)
            check.stampProblem = "_KVR_VERIFY has " + std::to_string(resource->size) + " bytes, not 8";
        return value;
    } catch (const PackError& e) {
        check.stampProblem = e.what();
        return std::nullopt;
    }
}

}  // namespace

SizeCheckReport CheckPackageSize(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
                                 const std::filesystem::path& path) {
    SizeCheckReport check;
    static_cast<package::SizeCheck&>(check) = package::CheckPackageSize(
        head, headSize, fileSize, [&] { return ReadStampedSize(head, headSize, path, check); });
    return check;
}

std::string DescribeSizeCheck(const SizeCheckReport& check) {
    const std::string basis = check.certificate ? "the certificate table" : "_KVR_VERIFY";
    if (check.Passed()) {
        return std::to_string(check.actual) + " bytes, as " + basis + " says";
    }
    std::string text = package::SizeProblemText(check);
    if (!check.stampProblem.empty()) text += " (" + check.stampProblem + ")";
    if (check.certificate || check.stampedSize) text += " (expected size from " + basis + ")";
    return text;
}

SizeCheckReport CheckPackageSize(const std::filesystem::path& path) {
    const std::uint64_t size = FileSizeOf(path);
    const auto head = ReadFileHead(
        path, static_cast<std::size_t>(std::min<std::uint64_t>(size, package::kResourceReadLimit)));
    return CheckPackageSize(head.data(), head.size(), size, path);
}

}  // namespace sfxpack
