/*
 * Turns what package::PeHeaders finds in a byte buffer into a PeImage for PE32 stubs. Parse has
 * PeHeaders::Locate report a fault, HeaderProblem turns that fault into the reason sfxpack
 * reports, and only when there is no reason are the data directories and sections copied out.
 * FileRangeAt and FileOffsetOf then map RVAs to file offsets through the copied section table
 * alone.
 */
#include "PeImage.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace sfxpack {

namespace {

using package::PeHeaderFault;
using package::PeHeaders;

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Why the headers are no PE32 headers, in the order the checks run; empty
// when they are.
std::string HeaderProblem(PeHeaderFault fault, const PeHeaders& headers) {
    // The first four faults return before the magic is read. Any other fault falls through to the
    // magic checks, so a 64-bit or non-PE32 image is reported as such even when its section table
    // is also out of range.
    switch (fault) {
        case PeHeaderFault::NoMzSignature:
            return "no \"MZ\" signature at its start";
        case PeHeaderFault::NoHeaderOffset:
            return "too short to hold the PE header offset at 0x3C";
        case PeHeaderFault::HeaderOffsetOutside:
            return "the PE header offset " + Hex(headers.PeOffset()) + " lies outside the file";
        case PeHeaderFault::NoPeSignature:
            return "no \"PE\\0\\0\" signature at " + Hex(headers.PeOffset());
        default:
            break;
    }
    const std::optional<std::uint16_t> magic = headers.Magic();
    if (!magic) return "the file ends before the optional header";
    if (*magic == package::pe::kPe32PlusMagic) return "a 64-bit (PE32+) executable; the stub must be 32-bit";
    if (*magic != package::pe::kPe32Magic)
        return "optional header magic " + Hex(*magic) + " is not PE32 (0x10B)";
    if (fault == PeHeaderFault::SectionTableOutside) {
        return "the section table (" + std::to_string(headers.SectionCount()) + " sections at " +
               Hex(static_cast<std::uint32_t>(headers.SectionTableOffset())) + ") lies outside the file";
    }
    // Any other fault, once the magic is PE32, yields no reason, and Parse accepts the headers.
    return {};
}

}  // namespace

std::optional<PeImage> PeImage::Parse(const std::uint8_t* data, std::size_t size, std::string& problem) {
    PeHeaders headers;
    const PeHeaderFault fault = PeHeaders::Locate(data, size, headers);
    if (std::string reason = HeaderProblem(fault, headers); !reason.empty()) {
        problem = std::move(reason);
        return std::nullopt;
    }
    // Only the directories that both the count field and the optional
    // header's size admit.
    std::vector<PeDataDirectory> directories(headers.DirectoryCount());
    for (std::size_t i = 0; i < directories.size(); ++i) directories[i] = headers.Directory(i);
    std::vector<PeSection> sections(headers.SectionCount());
    for (std::size_t i = 0; i < sections.size(); ++i) sections[i] = headers.Section(i);
    return PeImage(headers.PeOffset(), headers.OptionalHeaderSize(), std::move(directories),
                   std::move(sections));
}

PeDataDirectory PeImage::DataDirectory(std::size_t index) const noexcept {
    return index < directories_.size() ? directories_[index] : PeDataDirectory{};
}

std::optional<PeImage::FileRange> PeImage::FileRangeAt(std::uint32_t rva,
                                                       std::uint64_t fileSize) const noexcept {
    for (const PeSection& section : sections_) {
        // The second test runs only when rva is at or above the section's start, so the unsigned
        // subtraction cannot wrap. The first section holding rva on disk wins.
        if (rva < section.virtualAddress || rva - section.virtualAddress >= section.rawSize) continue;
        const std::uint32_t within = rva - section.virtualAddress;
        // For a section at VA 0x1000 with raw offset 0x400 and raw size 0x200, rva 0x1050 gives
        // within 0x50, offset 0x450 and available 0x1B0, if the file is large enough.
        const std::uint64_t offset = std::uint64_t{section.rawOffset} + within;
        // A matching section whose bytes lie past the file's end ends the search; later sections
        // are not tried.
        if (offset >= fileSize) return std::nullopt;
        return FileRange{offset, std::min<std::uint64_t>(section.rawSize - within, fileSize - offset)};
    }
    return std::nullopt;
}

std::optional<std::uint64_t> PeImage::FileOffsetOf(std::uint32_t rva, std::uint32_t size,
                                                   std::uint64_t fileSize) const noexcept {
    const auto range = FileRangeAt(rva, fileSize);
    // All size bytes must fit in what is left of that one section. A size of 0 passes whenever rva
    // maps.
    if (!range || size > range->available) return std::nullopt;
    return range->offset;
}

}  // namespace sfxpack
