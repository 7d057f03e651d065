// The calling thread's last error as an HRESULT, and the check that the
// portable HResult and its named values are the platform's own.
#pragma once
#include <windows.h>

#include <type_traits>

#include "riviru/errors/HResult.h"

namespace riviru {

static_assert(std::is_same_v<HResult, HRESULT>, "HResult is the platform's HRESULT");
static_assert(kNotImpl == E_NOTIMPL && kAbort == E_ABORT && kFail == E_FAIL && kUnexpected == E_UNEXPECTED,
              "the named HRESULTs are the system's");
static_assert(kInvalidData == HResultFromWin32(ERROR_INVALID_DATA) &&
                  kCrcError == HResultFromWin32(ERROR_CRC) &&
                  kSharingViolation == HResultFromWin32(ERROR_SHARING_VIOLATION) &&
                  kHandleEof == HResultFromWin32(ERROR_HANDLE_EOF) &&
                  kDiskFull == HResultFromWin32(ERROR_DISK_FULL) &&
                  kNoMoreItems == HResultFromWin32(ERROR_NO_MORE_ITEMS) &&
                  kResourceDataNotFound == HResultFromWin32(ERROR_RESOURCE_DATA_NOT_FOUND),
              "the named Windows errors are the system's");

// The last error as an HRESULT; never success for a failure: E_FAIL when the
// failing call left no error code.
inline HResult LastErrorHResult() noexcept {
    const DWORD error = ::GetLastError();
    return error == 0 ? kFail : HResultFromWin32(error);
}

}  // namespace riviru
