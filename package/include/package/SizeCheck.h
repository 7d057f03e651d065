// The completeness check the stub makes before it extracts anything: a cut
// download still starts (the stub lies at the front of the file) but cannot
// be extracted, so the file's size must equal the end of its Authenticode
// certificate table when it is signed, or else the size stamped into its
// 8-byte RCDATA resource _KVR_VERIFY.
// Holds: CertificateTable, SizeVerdict, SizeCheck and the functions that make
// and describe it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace package {

// The resource that receives the package's size, and its length.
inline constexpr std::wstring_view kPackageSizeResource = L"_KVR_VERIFY";
inline constexpr std::uint32_t kPackageSizeResourceSize = 8;

struct CertificateTable {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

enum class SizeVerdict {
    Complete,            // the file has the size it must have
    NotAnExe,            // it does not begin with "MZ"
    InvalidPeSignature,  // no "PE\0\0" and certificate table entry within the headers read
    NoStampedSize,       // not signed, and no 8-byte _KVR_VERIFY
    WrongSize,           // expected and actual size differ
};

struct SizeCheck {
    SizeVerdict verdict = SizeVerdict::NotAnExe;
    std::optional<CertificateTable> certificate;  // when its entry's offset is not 0
    std::optional<std::uint64_t> stampedSize;     // _KVR_VERIFY, when the check read it
    std::uint64_t expected = 0;
    std::uint64_t actual = 0;

    bool Passed() const noexcept { return verdict == SizeVerdict::Complete; }
};

// Gives the value of the file's _KVR_VERIFY (StampedSizeValue of its bytes),
// nullopt when it has none or it cannot be read.
using StampedSizeReader = std::function<std::optional<std::uint64_t>()>;

// The size a _KVR_VERIFY resource holds: its 8 bytes, little-endian; nullopt
// for a resource of another length.
std::optional<std::uint64_t> StampedSizeValue(const std::uint8_t* data, std::size_t size) noexcept;

// headers holds the first size bytes of the file, whose whole size is
// fileSize; the check reads the first kHeaderReadLimit of them at most (all
// the stub maps). stampedSize is asked only for a file that is not signed.
SizeCheck CheckPackageSize(const std::uint8_t* headers, std::size_t size, std::uint64_t fileSize,
                           const StampedSizeReader& stampedSize);

// The verdict in English: for a refused file the stub's own words ("File does
// not have EXE format.", "Invalid PE signature.", "Resource _KVR_VERIFY is
// not found."), for a wrong size "expected file size E, actual file size A"
// (the stub shows its translated size text instead); empty when complete.
std::string SizeProblemText(const SizeCheck& check);

}  // namespace package
