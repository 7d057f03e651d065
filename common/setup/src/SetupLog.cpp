#include "common/setup/SetupLog.h"

#include <boost/log/attributes/attribute_name.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/core/record_view.hpp>
#include <boost/log/sinks/sink.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "riviru/text/Utf.h"

#ifdef _WIN32
#include <windows.h>

#include <clocale>
#include <utility>
#include <vector>

#include "riviru/io/PathParts.h"
#include "riviru/io/win/FolderHandles.h"
#include "riviru/win/UniqueResource.h"
#else
#include <functional>
#include <thread>
#endif

namespace kvmsi {

namespace {

// One lock serialises standard output, the log file and its replacement:
// records come from the user-interface thread and the workers alike.
#ifdef _WIN32
class LogLock {
public:
    void lock() noexcept { ::AcquireSRWLockExclusive(&lock_); }
    void unlock() noexcept { ::ReleaseSRWLockExclusive(&lock_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};
using LogFileHandle = HANDLE;  // null: no file
#else
using LogLock = std::mutex;
using LogFileHandle = std::FILE*;
#endif

// Plain data only, so that a record logged while static objects are
// destroyed still finds them intact.
LogLock logLock;
LogFileHandle logFile = nullptr;
std::atomic<bool> installed{false};

// The file's lines of the records logged before the run knew its log file
// (the language dialog's answer, say): written after the header when the
// file is opened, so the file tells the whole run. Kept from
// KeepRecordsForLogFile until the first file is added, and only as far as
// they fit.
char earlyLines[16384];
std::size_t earlyLength = 0;
bool keepingEarly = false;
bool fileAdded = false;

constexpr const char* kInfoTag = "[info]   ";

// The text up to its first null character, as a C string would end it.
std::wstring_view UpToNull(std::wstring_view text) {
    const std::size_t end = text.find(L'\0');
    return end == std::wstring_view::npos ? text : text.substr(0, end);
}

// The file's form of a text: UTF-8, every line break as CR LF.
std::string FileText(std::wstring_view text) {
    const std::string utf8 = riviru::EncodeUtf8(UpToNull(text));
    std::string out;
    out.reserve(utf8.size() + 8);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) out += '\r';
        out += utf8[i];
    }
    return out;
}

std::string StdoutText(std::wstring_view text) {
#ifdef _WIN32
    return EncodeSetupLogText(text, SetupLogCodePage());
#else
    return riviru::EncodeUtf8(UpToNull(text));
#endif
}

// Writes bytes to the open log file; false when they could not all be written.
bool WriteToFile(LogFileHandle file, const std::string& bytes) {
#ifdef _WIN32
    DWORD written = 0;
    return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
#else
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
#endif
}

// Writes one record's line to the log file, or keeps it for the file that
// may come. The caller holds the log lock.
void WriteRecordLine(const std::string& line) {
    if (logFile != nullptr) {
        WriteToFile(logFile, line);
    } else if (keepingEarly && !fileAdded && line.size() <= sizeof(earlyLines) - earlyLength) {
        std::memcpy(earlyLines + earlyLength, line.data(), line.size());
        earlyLength += line.size();
    }
}

void CloseFile(LogFileHandle file) {
    if (file == nullptr) return;
#ifdef _WIN32
    ::CloseHandle(file);
#else
    std::fclose(file);
#endif
}

#ifdef _WIN32
// Folders on the way are held only to be walked: they share everything, so
// that the run keeps no other program from its own folders.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kWalkAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
#endif

// Opens the file for appending, created when missing; null when it cannot be
// opened, and null with refusal set when it must not be (the reason, for
// standard output).
LogFileHandle OpenForAppending(const std::wstring& path, std::wstring& refusal) {
    refusal.clear();
#ifdef _WIN32
    // The run is elevated, and another program of the user may have put a
    // link (symbolic link, junction) anywhere on the way to a file of the
    // system. The path is walked by handles from its root down: each folder
    // is opened relative to the one above it and refused when it is a link,
    // and held until the file is open; the file is opened relative to its
    // folder's handle, a link at its name opened itself and refused. No path
    // is resolved by the system beyond the root, so nothing can be redirected
    // between a check and an open. A relative path would depend on the
    // current folder (a placeholder that expanded to nothing leaves one).
    riviru::RootedPath split;
    if (!riviru::SplitAbsolutePath(path, split)) {
        refusal = L"it is no absolute path of a file";
        return nullptr;
    }
    const riviru::win::unique_file root(
        ::CreateFileW(split.root.c_str(), kWalkAccess, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!root) return nullptr;
    const std::wstring leaf = std::move(split.parts.back());
    split.parts.pop_back();
    std::vector<riviru::win::unique_handle> folders;
    std::size_t failed = 0;
    const DWORD walked =
        riviru::OpenFolderChain(root.get(), split.parts, kWalkAccess, kShareAll, folders, failed);
    if (walked == ERROR_CANT_ACCESS_FILE) {
        std::wstring link = split.root;
        for (std::size_t i = 0; i <= failed; ++i) link += (i == 0 ? L"" : L"\\") + split.parts[i];
        refusal = L"the folder \"" + link + L"\" is a link";
    }
    if (walked != ERROR_SUCCESS) return nullptr;
    const HANDLE parent = folders.empty() ? root.get() : folders.back().get();
    // Append access alone: every write goes to the end of the file, also
    // when another run appends to it at the same time.
    riviru::win::unique_handle file;
    if (riviru::OpenOrCreateFileIn(parent, leaf, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, kShareAll, file) !=
        ERROR_SUCCESS)
        return nullptr;
    // Only a plain file of a disk: a link is refused, and so is a second
    // name of a file (a hard link); a pipe or a device could block the run.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return nullptr;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        refusal = L"the file is a link";
        return nullptr;
    }
    if (info.nNumberOfLinks > 1) {
        refusal = L"the file has another name (a hard link)";
        return nullptr;
    }
    return file.release();
#else
    if (path.empty()) {
        refusal = L"it is no absolute path of a file";
        return nullptr;
    }
    return std::fopen(riviru::EncodeUtf8(path).c_str(), "ab");
#endif
}

// A line on standard output alone, in the form of the records' lines: what
// concerns the log file itself does not go into an earlier file.
void PrintOnStandardOutput(const std::wstring& text) {
    std::lock_guard<LogLock> hold(logLock);
    const std::string line = FormatSetupLogLine(CurrentSetupLogStamp(), kInfoTag, StdoutText(text)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The logging library's sink for our records: standard output in the form of
// the library's default output, and the log file.
class SetupLogSink final : public boost::log::sinks::sink {
public:
    SetupLogSink() : boost::log::sinks::sink(false), message_("Message"), severity_("Severity") {}

    bool will_consume(const boost::log::attribute_value_set&) override { return true; }

    void consume(const boost::log::record_view& record) override {
        try {
            const auto message = boost::log::extract<std::wstring>(message_, record);
            if (!message) return;  // the default output prints nothing for a record without a text
            const auto severity = boost::log::extract<Severity>(severity_, record);
            std::lock_guard<LogLock> hold(logLock);
            const SetupLogStamp stamp = CurrentSetupLogStamp();
            const std::string line = FormatSetupLogLine(stamp, kInfoTag, StdoutText(message.get())) + "\n";
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
            if (logFile != nullptr || (keepingEarly && !fileAdded)) {
                const char* tag = severity ? SetupLogLevelTag(severity.get()) : kInfoTag;
                WriteRecordLine(FormatSetupLogLine(stamp, tag, FileText(message.get())) + "\r\n");
            }
        } catch (...) {
            // A record that cannot be written is lost; the run goes on.
        }
    }

    void flush() override {
        std::lock_guard<LogLock> hold(logLock);
        std::fflush(stdout);
    }

private:
    const boost::log::attribute_name message_;
    const boost::log::attribute_name severity_;
};

}  // namespace

SetupLogStamp CurrentSetupLogStamp() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000000);
    SetupLogStamp stamp{};
    stamp.microsecond = static_cast<unsigned>(sinceEpoch % 1000000);
    // The C runtime's local time, as the logging library's clock takes it.
    std::tm local{};
#ifdef _WIN32
    const bool converted = ::localtime_s(&local, &seconds) == 0;
    stamp.threadId = ::GetCurrentThreadId();
#else
    const bool converted = ::localtime_r(&seconds, &local) != nullptr;
    stamp.threadId = static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
#endif
    if (converted) {
        stamp.year = static_cast<unsigned>(local.tm_year + 1900);
        stamp.month = static_cast<unsigned>(local.tm_mon + 1);
        stamp.day = static_cast<unsigned>(local.tm_mday);
        stamp.hour = static_cast<unsigned>(local.tm_hour);
        stamp.minute = static_cast<unsigned>(local.tm_min);
        stamp.second = static_cast<unsigned>(local.tm_sec);
    }
    return stamp;
}

const char* SetupLogLevelTag(Severity severity) noexcept {
    switch (severity) {
        case Severity::Trace:
            return "[trace]  ";
        case Severity::Info:
            return kInfoTag;
        case Severity::Notice:
            return "[notice] ";
        case Severity::Warning:
            return "[warning]";
        case Severity::Error:
            return "[error]  ";
        case Severity::Fatal:
            return "[fatal]  ";
    }
    return "[-]      ";
}

std::string FormatSetupLogLine(const SetupLogStamp& stamp, const char* levelTag, std::string_view text) {
    // The default output's own printf form.
    char prefix[64];
    const int length = std::snprintf(prefix, sizeof prefix, "[%04u-%02u-%02u %02u:%02u:%02u.%06u] [0x%08x] ",
                                     stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute,
                                     stamp.second, stamp.microsecond, static_cast<unsigned>(stamp.threadId));
    std::string line(prefix, length > 0 ? std::min(static_cast<std::size_t>(length), sizeof prefix - 1) : 0);
    line.reserve(line.size() + 12 + text.size());
    line += levelTag;
    line += ' ';
    line += text;
    return line;
}

#ifdef _WIN32

unsigned SetupLogCodePage() {
    return ___lc_codepage_func();
}

std::string EncodeSetupLogText(std::wstring_view text, unsigned codePage) {
    text = UpToNull(text);
    std::string out;
    const int length = static_cast<int>(text.size());
    int size = 0;
    const char* defaultChar = "?";
    if (codePage != 0 && length > 0) {
        // Flags 0, as the C runtime converts: a close relative where the code
        // page has one, else the default character.
        size = ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, defaultChar, nullptr);
        if (size == 0 && ::GetLastError() == ERROR_INVALID_PARAMETER) {
            // UTF-8 and a few others take no default character (UTF-8 holds
            // every character anyway).
            defaultChar = nullptr;
            size = ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
        }
    }
    if (size > 0) {
        out.resize(static_cast<std::size_t>(size));
        size =
            ::WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), size, defaultChar, nullptr);
        out.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        return out;
    }
    // The C locale (and a code page the system does not know): the first
    // 256 characters, one byte each, as the C runtime's C locale has them.
    out.reserve(text.size());
    for (const wchar_t c : text) out += static_cast<unsigned>(c) <= 0xFF ? static_cast<char>(c) : '?';
    return out;
}

#endif

void InstallSetupLog() {
    if (installed.exchange(true)) return;
    // With a sink of its own, the library no longer uses its default output.
    boost::log::core::get()->add_sink(boost::make_shared<SetupLogSink>());
}

bool AddSetupLogFile(const std::wstring& path, const std::wstring& headerLine) {
    try {
        InstallSetupLog();
        std::wstring refusal;
        LogFileHandle file = OpenForAppending(path, refusal);
        if (file == nullptr) {
            // Standard output tells why a file is not used at all; a file
            // that merely cannot be opened changes nothing there.
            if (!refusal.empty()) {
                PrintOnStandardOutput(L"The log file \"" + path + L"\" is not used: " + refusal + L".");
            }
            return false;
        }
        if (!WriteToFile(file, FileText(headerLine) + "\r\n")) {
            CloseFile(file);
            return false;
        }
        LogFileHandle previous = nullptr;
        {
            std::lock_guard<LogLock> hold(logLock);
            if (!fileAdded) {
                WriteToFile(file, std::string(earlyLines, earlyLength));
                earlyLength = 0;
                fileAdded = true;
            }
            previous = logFile;
            logFile = file;
        }
        CloseFile(previous);
        return true;
    } catch (...) {
        return false;
    }
}

void KeepRecordsForLogFile() {
    std::lock_guard<LogLock> hold(logLock);
    keepingEarly = true;
}

void LogRunRecord(Severity severity, const std::wstring& text) {
    try {
        std::lock_guard<LogLock> hold(logLock);
        if (logFile == nullptr && (fileAdded || !keepingEarly)) return;
        WriteRecordLine(
            FormatSetupLogLine(CurrentSetupLogStamp(), SetupLogLevelTag(severity), FileText(text)) + "\r\n");
    } catch (...) {
        // A record that cannot be written is lost; the run goes on.
    }
}

void CloseSetupLogFile() {
    LogFileHandle previous = nullptr;
    {
        std::lock_guard<LogLock> hold(logLock);
        previous = logFile;
        logFile = nullptr;
    }
    CloseFile(previous);
}

}  // namespace kvmsi
