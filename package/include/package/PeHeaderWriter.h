// Writes the header fields of a PE file held in memory, at the places
// PeHeaders reads them from: a section's address, sizes and file offset, the
// optional header's fields and the data directories. Every write lies
// within the headers that Open found whole; one outside them is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "package/PeHeaders.h"

namespace package {

class PeHeaderWriter {
public:
    // nullopt when the size bytes at data do not hold whole headers. The
    // caller keeps the bytes, at their place, while it writes through them.
    static std::optional<PeHeaderWriter> Open(std::uint8_t* data, std::size_t size) noexcept;

    const PeHeaders& Headers() const noexcept { return headers_; }

    // False, writing nothing, when the headers have no such section, field
    // or directory.
    bool SetSection(std::size_t index, const PeSection& section) noexcept;
    bool SetOptionalField(std::size_t field, std::uint32_t value) noexcept;
    bool SetDirectory(std::size_t index, const PeDataDirectory& directory) noexcept;

private:
    PeHeaderWriter(std::uint8_t* data, const PeHeaders& headers) noexcept : data_(data), headers_(headers) {}

    std::uint8_t* data_;
    PeHeaders headers_;
};

}  // namespace package
