// Where the records of the global setup log (CommonSetupLogger.h) go: one
// line per record on standard output, in the exact form of the logging
// library's default output, and, when the package asks for one, a log file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/setup/CommonSetupLogger.h"

#ifdef _WIN32
// On Windows, standard output's text in the C runtime's code page.
#include "common/setup/win/SetupLogCodePage.h"
#endif

namespace kvmsi {

// Replaces the library's default output with the setup log's own. Each record
// is one line on standard output, "[date time.micro] [0xTHREAD] [info]    text",
// as before: local time, the system's thread id, and "[info]   " for every
// record (the library's output did not know our Severity). The text is
// written in the code page of the C runtime's locale, as the library's
// output wrote it, but a character that the code page cannot hold is
// written as '?' and the rest of the record is always written. Thread-safe;
// standard output is flushed after each line. Call once, early; later calls
// do nothing.
void InstallSetupLog();

// From now on every record is also appended to the file at path, after
// headerLine (one line that starts the run's part of the file, written as
// it is) and, after KeepRecordsForLogFile, the records logged before the
// first file was added (up to 16 KiB of them). A missing file is created; its folder is not. The file is
// UTF-8 without a byte-order mark, each line ends with CR LF, and each record is one line "[date time.micro]
// [0xTHREAD] [level]  text" with the record's own level (trace, info, notice, warning, error, fatal); line
// breaks inside a text are written as CR LF too. A file that cannot be opened or written changes nothing
// else: false, and the records go on as before (to standard output, and to the file opened earlier, if any).
// The path is reached by handles from its root down (Windows): a link (symbolic link, junction) as one of its
// folders or as the file, a file with a second hard link, or anything but a plain disk file is refused, and
// so is a path that is empty or not absolute: an elevated run must not append to a file that another program
// pointed the name at, nor to one wherever the current folder is. A refusal is reported on standard output
// alone, in a record's line form. Installs the standard-output part (InstallSetupLog) too.
bool AddSetupLogFile(const std::wstring& path, const std::wstring& headerLine);

// From now until the first log file is added, the file's records are kept
// for it: the run learns where its log goes only once its configuration is
// read, and what happened before belongs in the file too.
void KeepRecordsForLogFile();

// A record of the run's course for the log file alone (what failed, what was
// started, how it ended), written at every user-interface level; standard
// output keeps the records it always had. Without a file nothing happens
// (but see KeepRecordsForLogFile).
void LogRunRecord(Severity severity, const std::wstring& text);

// Stops writing to the log file, as the end of the process does.
void CloseSetupLogFile();

// The pieces of a line, for the tests.

struct SetupLogStamp {
    unsigned year, month, day, hour, minute, second, microsecond;
    std::uint32_t threadId;
};

// The current local time and the calling thread's id.
SetupLogStamp CurrentSetupLogStamp();

// The nine characters of a level: "[info]   ", "[warning]", "[error]  ", ...
const char* SetupLogLevelTag(Severity severity) noexcept;

// "[2024-05-01 12:00:00.000123] [0x000004d2] " + levelTag + " " + text,
// without a line end.
std::string FormatSetupLogLine(const SetupLogStamp& stamp, const char* levelTag, std::string_view text);

}  // namespace kvmsi
