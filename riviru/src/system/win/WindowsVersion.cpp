#include "riviru/win/WindowsVersion.h"

namespace riviru::win {

bool IsWindowsVersionOrLater(DWORD major, DWORD minor, bool whenUnknown) noexcept {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    // ntdll is in every process; looked up by name, as the SDK declares the
    // function for drivers only.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return whenUnknown;
    const FARPROC found = ::GetProcAddress(ntdll, "RtlGetVersion");
    if (found == nullptr) return whenUnknown;
    // Through the generic function pointer type, which GCC accepts as a cast source.
    const auto getVersion = reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void (*)()>(found));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (getVersion(&info) != 0) return whenUnknown;  // an NTSTATUS other than success
    return info.dwMajorVersion != major ? info.dwMajorVersion > major : info.dwMinorVersion >= minor;
}

}  // namespace riviru::win
