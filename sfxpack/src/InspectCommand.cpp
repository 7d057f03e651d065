/*
 * Prints a readable report of a package's layout. It shows where the stub, markers, configuration
 * block, archive, resources, data trailer and certificate lie, then the digest and size checks and
 * the configuration text. InspectPackage reads the layout and the file head once and passes them
 * to the helpers in the anonymous namespace. Those helpers print into a separate stream first: the
 * archive's end depends on the trailer and certificate they find, and the summary lines that use
 * it go out before the details. PrintResources sets a flag that PrintTrailer then reads, so the
 * two must run in that order.
 */
#include "InspectCommand.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DigestCheck.h"
#include "FileBytes.h"
#include "PackError.h"
#include "PackageReader.h"
#include "PeResources.h"
#include "SizeCheck.h"
#include "StubStamper.h"
#include "package/ByteOrder.h"
#include "package/DataTrailer.h"
#include "package/ReadLimits.h"
#include "pe/StubIdentity.h"
#include "riviru/text/Utf.h"
#include "sfx/ConfigBlock.h"
#include "sfx/ForwardedValues.h"

namespace sfxpack {

namespace {

// Fifteen spaces, the width of labels such as "stamped:       ", so that continuation lines line
// up under the first value.
const char kIndent[] = "               ";

// Quoted, with control characters (and, in text that is not UTF-8, every
// byte above 0x7F) as \xNN, so that any value prints on one line.
std::string Quoted(const std::string& bytes) {
    // Whether high bytes pass through is decided once for the whole string. Valid UTF-8 keeps its
    // multi-byte characters intact; any other text escapes every byte above 0x7F, so a lone 0xE9
    // prints as \xE9.
    const bool utf8 = riviru::DecodeUtf8(bytes).has_value();
    std::string out = "\"";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Escaping the quote and the backslash keeps the printed value unambiguous inside its
        // surrounding quotes.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F || (b >= 0x80 && !utf8)) {
            char hex[8];
            // "\xNN" needs four characters plus the terminator, which fits in the eight-byte
            // buffer.
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string Quoted(const std::wstring& text) {
    return Quoted(riviru::EncodeUtf8(text));
}

void PrintResources(const std::vector<std::uint8_t>& head, const std::filesystem::path& package,
                    std::ostream& out, bool& stubForwardsResources) {
    std::optional<PeResources> resources;
    // A head whose resources cannot be parsed yields one report line instead of ending the whole
    // inspection.
    try {
        resources = PeResources::Read(head.data(), head.size(), package);
    } catch (const PackError& e) {
        out << "resources:     " << e.what() << '\n';
        return;
    }
    const PeResource* size = resources->Find(kPackageSizeResource);
    out << "_KVR_VERIFY:   ";
    if (!size) {
        out << "none\n";
    } else {
        out << "offset " << size->offset << ", size " << size->size;
        // Only a resource of exactly the expected size has its value decoded as a little or big
        // 64-bit number through ReadU64. Otherwise, only its placement is shown.
        if (size->size == kPackageSizeResourceSize) {
            out << ", value " << package::ReadU64(head.data() + size->offset) << '\n';
        } else {
            out << " (the stub reads only 8)\n";
        }
    }
    // The label prints only before the first stamped resource. Later ones get kIndent, so they
    // line up beneath it.
    const char* label = "stamped:       ";
    for (const PeResource& resource : resources->NamedRcData()) {
        if (!sfx::IsStampedResourceName(resource.name)) continue;
        // Passed back to InspectPackage, which hands it to PrintTrailer so that the report can say
        // the trailer is ignored.
        stubForwardsResources = true;
        out << label << riviru::EncodeUtf8(resource.name) << ": offset " << resource.offset << ", size "
            << resource.size << ", value " << Quoted(StampedValue(head, resource)) << '\n';
        label = kIndent;
    }
    // The label is still the original one here exactly when no stamped resource was printed.
    if (!stubForwardsResources) out << label << "none\n";
}

std::optional<package::FoundDataTrailer> PrintTrailer(const std::filesystem::path& package,
                                                      std::uint64_t fileSize, bool stubForwardsResources,
                                                      std::ostream& out) {
    out << "data trailer:  ";
    // The trailer is searched for only in the last kDataTrailerWindow bytes, so a smaller file is
    // reported as having none.
    if (fileSize < package::kDataTrailerWindow) {
        out << "none (the stub reads one only from files of " << package::kDataTrailerWindow
            << " bytes or more)\n";
        return std::nullopt;
    }
    // from is the file offset of that window. found->offset is relative to the window, so it is
    // added to from for the printed offset.
    const std::uint64_t from = fileSize - package::kDataTrailerWindow;
    const auto tail = ReadFileRange(package, from, package::kDataTrailerWindow);
    auto found = package::FindDataTrailer(tail.data(), tail.size());
    if (!found) {
        out << "none\n";
        return std::nullopt;
    }
    out << "offset " << from + found->offset << ", ";
    // A size of zero is how the finder reports a trailer whose start was found but not its end
    // marker.
    if (found->size == 0) {
        out << "without its end marker";
    } else {
        out << "size " << found->size << ", " << found->items.size() << " items";
        if (!found->complete) out << " before a cut escape, where the stub stops";
    }
    if (stubForwardsResources) out << " (ignored: the stub forwards its stamped resources instead)";
    out << '\n';
    for (const auto& [key, value] : found->items) {
        // Items with an empty value are listed but flagged, since they are not forwarded.
        out << kIndent << Quoted(key) << " = " << Quoted(value)
            << (value.empty() ? " (empty, not forwarded)" : "") << '\n';
    }
    return found;
}

void PrintCertificate(const SizeCheckReport& check, std::ostream& out) {
    out << "certificate:   ";
    if (!check.certificate) {
        out << "none\n";
        return;
    }
    // The offset is widened to 64 bits before size is added, so the printed end is summed in 64
    // bits.
    out << "offset " << check.certificate->offset << ", size " << check.certificate->size << " (ends at "
        << std::uint64_t{check.certificate->offset} + check.certificate->size << ")\n";
}

}  // namespace

void InspectPackage(const std::filesystem::path& package, std::ostream& out) {
    const PackageReader reader(package);
    const PackageLayout& layout = reader.Layout();
    const std::string text = reader.ConfigText();
    // Only up to kResourceReadLimit bytes from the front are read. Every check below parses
    // headers and resources from this one buffer.
    const auto head = ReadFileHead(package, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                layout.fileSize, package::kResourceReadLimit)));
    const SizeCheckReport check = CheckPackageSize(head.data(), head.size(), layout.fileSize, package);

    const DigestCheck digest = CheckPackageDigest(package, head);
    // Details are buffered because the helpers that print them decide the archive's end, and the
    // summary printed before them needs that end.
    std::ostringstream details;
    bool stubForwardsResources = false;
    StubIdentity::Describe(head.data(), head.size(), package, details);
    PrintResources(head, package, details, stubForwardsResources);
    const auto trailer = PrintTrailer(package, layout.fileSize, stubForwardsResources, details);
    PrintCertificate(check, details);
    details << "size check:    " << (check.Passed() ? "OK: " : "FAILED: ") << DescribeSizeCheck(check)
            << '\n';

    // The archive runs up to the next piece after it.
    std::uint64_t archiveEnd = layout.fileSize;
    // trailer->offset is relative to the window at the file's end, so fileSize - window + offset
    // is its file offset. For example, size 10000, window 4096 and offset 100 give 6004.
    if (trailer)
        archiveEnd = std::min(archiveEnd, layout.fileSize - package::kDataTrailerWindow + trailer->offset);
    // A certificate shortens the archive only when it starts after the archive's offset.
    if (check.certificate && check.certificate->offset > layout.archiveOffset) {
        archiveEnd = std::min<std::uint64_t>(archiveEnd, check.certificate->offset);
    }
    // Clamped so that the printed size, archiveEnd - archiveOffset, cannot wrap below zero when a
    // trailer or the file end lies before the archive offset.
    archiveEnd = std::max(archiveEnd, layout.archiveOffset);

    // The ciphertext size subtracts the IV but is clamped at zero for a block shorter than the IV.
    // The buffered details follow the summary, then the configuration text as it stands.
    out << "package:       " << package.u8string() << '\n'
        << "file size:     " << layout.fileSize << '\n'
        << "stub:          offset 0, size " << layout.stubSize << '\n'
        << "start marker:  offset " << layout.StartMarkerOffset() << ", size " << sfx::kStartMarkerSize
        << '\n'
        << "config block:  offset " << layout.blockOffset << ", size " << layout.blockSize << " (IV "
        << sfx::kConfigIvSize << ", ciphertext "
        << (layout.blockSize - std::min<std::uint64_t>(layout.blockSize, sfx::kConfigIvSize)) << ")\n"
        << "end marker:    offset " << layout.EndMarkerOffset() << ", size " << sfx::kEndMarkerSize << '\n'
        << "archive:       offset " << layout.archiveOffset << ", size " << archiveEnd - layout.archiveOffset
        << (reader.ArchiveHasSignature() ? "" : " (no 7z signature)") << '\n'
        << "digest:        " << (digest.Refused() ? "FAILED: " : "") << DescribeDigestCheck(digest) << '\n'
        << details.str() << "configuration: " << text.size() << " bytes of UTF-8\n"
        << text;
    // Ends the report with a newline even when the configuration text has no final one.
    if (!text.empty() && text.back() != '\n') out << '\n';
}

}  // namespace sfxpack
