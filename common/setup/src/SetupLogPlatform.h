// The setup log's platform parts, so that SetupLog.cpp stays portable: the
// log's one lock, the log file, the form of standard output's text and the
// parts of a line's stamp that the system gives. win/SetupLogPlatform.cpp
// implements them with the Win32 API, posix/SetupLogPlatform.cpp with the C
// and C++ libraries for the native build.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kvmsi::platform {

// The lock that serialises standard output, the log file and its
// replacement. It is plain data, so that a record logged while static
// objects are destroyed still finds it intact.
void LockLog();
void UnlockLog();

// An open log file: the system's file handle on Windows, a C stream
// natively; null: no file.
using LogFileHandle = void*;

// Opens the file for appending, created when missing; null when it cannot be
// opened, and null with refusal set when it must not be (the reason, for
// standard output).
LogFileHandle OpenLogFileForAppending(const std::wstring& path, std::wstring& refusal);

// Writes bytes to the open log file; false when they could not all be written.
bool WriteLogFile(LogFileHandle file, const std::string& bytes);

// Closes the log file; null does nothing.
void CloseLogFile(LogFileHandle file) noexcept;

// A text without null characters as standard output receives it.
std::string StandardOutputText(std::wstring_view text);

// The C runtime's local time of a moment, as the logging library's clock
// takes it; false when it cannot be converted.
bool ToLocalTime(std::time_t seconds, std::tm& local) noexcept;

// The calling thread's id, as a line shows it.
std::uint32_t CurrentThreadId() noexcept;

}  // namespace kvmsi::platform
