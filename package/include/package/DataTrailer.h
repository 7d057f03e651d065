// The data trailer at the end of a package: UTF-16LE "##DATA##", items
// KEY=VALUE joined by "&", "##ENDDATA##". In keys and values "%" and the two
// characters after it stand for one UTF-16 code unit made of their leading
// hex digits. The stub looks for the trailer only in the last
// kDataTrailerWindow bytes of its file, and only when it carries no stamped
// KVR/KV_ resource.
// Holds: DataTrailerItem, FoundDataTrailer and the functions that write,
// find and name it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace package {

// The bytes of the file's end that are searched for the trailer: 64 KiB.
inline constexpr std::size_t kDataTrailerWindow = 65536;

using DataTrailerItem = std::pair<std::wstring, std::wstring>;  // key, value (UTF-16)

// The markers' texts ("##DATA##", "##ENDDATA##"), for messages and checks.
// They are made when asked for: the stub's own bytes never hold them.
std::string DataTrailerStartText();
std::string DataTrailerEndText();

// The trailer of these items: "%", "&" and "=" are escaped, all else is kept
// as it is.
std::vector<std::uint8_t> EncodeDataTrailer(const std::vector<DataTrailerItem>& items);

struct FoundDataTrailer {
    std::size_t offset = 0;              // of "##DATA##" in the searched bytes
    std::size_t size = 0;                // up to the end of "##ENDDATA##"; 0 when that is missing
    std::vector<DataTrailerItem> items;  // every piece, in order, empty ones too
    bool complete = true;                // false when a cut escape or a missing end marker stopped the parse
};

// Reads the trailer from the searched bytes as the stub does: the first start
// marker (searched byte by byte), the first end marker after it, pieces split
// at every "&" (a last empty piece dropped), key and value split at the
// first "=" (no "=": the whole piece is the key, the value is empty), escapes
// decoded; a "%" followed by fewer than two characters stops the parse.
// nullopt when there is no start marker.
std::optional<FoundDataTrailer> FindDataTrailer(const std::uint8_t* data, std::size_t size);

}  // namespace package
