// HRESULT values as plain 32-bit integers, usable without <windows.h>. On
// Windows HResult is the very type of the platform's HRESULT (LONG), so the
// two mix without conversions; elsewhere it is a 32-bit integer.
#pragma once
#include <cstdint>

namespace riviru {

#ifdef _WIN32
using HResult = long;
#else
using HResult = std::int32_t;
#endif
static_assert(sizeof(HResult) == 4, "an HRESULT has 32 bits");

// A Windows error code e becomes 0x80070000 + (e & 0xFFFF); 0 and values that
// are already negative (HRESULTs) pass through unchanged.
constexpr HResult HResultFromWin32(std::uint32_t error) noexcept {
    return static_cast<std::int32_t>(error) <= 0 ? static_cast<HResult>(error)
                                                 : static_cast<HResult>(0x80070000u | (error & 0xFFFFu));
}

constexpr bool Failed(HResult hr) noexcept {
    return hr < 0;
}

// The HRESULTs the system names, by their Windows names.
inline constexpr HResult kOk = 0;                                          // S_OK
inline constexpr HResult kNotImpl = static_cast<HResult>(0x80004001u);     // E_NOTIMPL
inline constexpr HResult kAbort = static_cast<HResult>(0x80004004u);       // E_ABORT
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);        // E_FAIL
inline constexpr HResult kUnexpected = static_cast<HResult>(0x8000FFFFu);  // E_UNEXPECTED
inline constexpr HResult kInvalidData = HResultFromWin32(13);              // ERROR_INVALID_DATA
inline constexpr HResult kCrcError = HResultFromWin32(23);                 // ERROR_CRC
inline constexpr HResult kSharingViolation = HResultFromWin32(32);         // ERROR_SHARING_VIOLATION
inline constexpr HResult kHandleEof = HResultFromWin32(38);                // ERROR_HANDLE_EOF
inline constexpr HResult kDiskFull = HResultFromWin32(112);                // ERROR_DISK_FULL
inline constexpr HResult kNoMoreItems = HResultFromWin32(259);             // ERROR_NO_MORE_ITEMS
inline constexpr HResult kResourceDataNotFound = HResultFromWin32(1812);   // ERROR_RESOURCE_DATA_NOT_FOUND

}  // namespace riviru
