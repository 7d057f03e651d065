/*
 * Replays the stub's refusals in order and stops at the first one: the size check, then the digest
 * over the head the stub reads, then the stamped values, then the configuration and archive
 * listing, and last a full decode. Findings are printed as warnings or errors and counted through
 * one counter shared by two lambdas. strict turns every warning into an error. Any error at a
 * stage returns exit code 1, and a package that passes every stage gets one OK line on out.
 */
#include "VerifyCommand.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "DigestCheck.h"
#include "FileBytes.h"
#include "PackError.h"
#include "PackageCheck.h"
#include "PackageReader.h"
#include "PeResources.h"
#include "SizeCheck.h"
#include "StubStamper.h"
#include "archive/ArchiveListing.h"
#include "package/ReadLimits.h"
#include "riviru/text/Utf.h"
#include "sfx/ConfigBlock.h"
#include "sfx/ForwardedValues.h"

namespace sfxpack {

namespace {

// The values the stub forwards to the setup: each stamped resource's bytes
// up to the first zero byte.
std::vector<std::pair<std::string, std::string>> StampedValues(const std::filesystem::path& package,
                                                               std::uint64_t stubSize) {
    // Only the first stubSize bytes are read, and the resource directory is parsed over this head
    // alone.
    const auto head = ReadFileHead(package, static_cast<std::size_t>(stubSize));
    std::vector<std::pair<std::string, std::string>> values;
    const PeResources resources = PeResources::Read(head.data(), head.size(), package);
    for (const PeResource& resource : resources.NamedRcData()) {
        if (!sfx::IsStampedResourceName(resource.name)) continue;
        values.emplace_back(riviru::EncodeUtf8(resource.name), StampedValue(head, resource));
    }
    return values;
}

}  // namespace

int VerifyPackage(const std::filesystem::path& package, bool strict, std::ostream& out, std::ostream& err) {
    const std::string name = package.u8string();
    // The size check runs first; the later steps locate parts of the package, and a failed check
    // returns before they run.
    const SizeCheckReport check = CheckPackageSize(package);
    if (!check.Passed()) {
        err << "sfxpack: " << name << ": the stub would refuse it: " << DescribeSizeCheck(check) << '\n';
        return 1;
    }
    // The digest check gets the file's first min(size, kResourceReadLimit) bytes, the same span
    // SizeCheck.h describes; a file shorter than the limit is read whole.
    const DigestCheck digest = CheckPackageDigest(
        package, ReadFileHead(package, static_cast<std::size_t>(std::min<std::uint64_t>(
                                           FileSizeOf(package), package::kResourceReadLimit))));
    if (digest.Refused()) {
        err << "sfxpack: " << name << ": the stub would refuse it: digest " << DescribeDigestCheck(digest)
            << '\n';
        return 1;
    }
    int errors = 0;
    const auto report = [&](const std::vector<CheckFinding>& findings) {
        for (const CheckFinding& finding : findings) {
            // With strict set, every finding counts as an error and is printed as one.
            const bool isError = finding.severity == CheckFinding::Severity::Error || strict;
            err << "sfxpack: " << (isError ? "error: " : "warning: ") << finding.message << '\n';
            if (isError) ++errors;
        }
    };
    const auto failed = [&] {
        // errors holds the count from every report call so far: 1 prints "1 problem", 2 prints "2
        // problems".
        err << "sfxpack: " << name << ": " << errors << (errors == 1 ? " problem" : " problems")
            << " the stub would stumble over (above)\n";
        return 1;
    };
    // The stamped values come first: one holding a marker text moves where
    // the configuration block seems to start.
    const std::uint64_t fileSize = FileSizeOf(package);
    PackageCheckInput input;
    // The scan size is capped at the file's size, so a short package is read whole and never past
    // its end.
    input.stamped = StampedValues(package, std::min<std::uint64_t>(fileSize, sfx::ConfigScanSize(fileSize)));
    report(CheckStampedValues(input.stamped));
    if (errors != 0) return failed();

    const PackageReader reader(package);
    const PackageLayout& layout = reader.Layout();
    // A missing signature is not a finding; the PackError goes to the caller instead of being
    // printed as an error here.
    if (!reader.ArchiveHasSignature()) {
        throw PackError(package,
                        "no 7z archive follows the configuration block, where the stub looks for it");
    }
    input.configText = reader.ConfigText();
    input.configName = name + " (its configuration)";
    input.archiveName = name + " (its archive)";
    input.archive = ListArchive(package, layout.archiveOffset, layout.archiveSize);
    const std::vector<CheckFinding> findings = CheckPackageContents(input);
    report(findings);
    if (errors != 0) return failed();
    // Decoding comes last: a method the stub lacks is named above instead.
    const bool tested = TestArchive(package, layout.archiveOffset, layout.archiveSize);
    out << name << ": OK, " << DescribeSizeCheck(check) << "; digest " << DescribeDigestCheck(digest)
        << "; the archive lists " << input.archive.entries.size() << " entries"
        << (tested ? " and decodes without error" : "") << '\n';
    return 0;
}

}  // namespace sfxpack
