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

#include "SetupLogPlatform.h"
#include "riviru/text/Utf.h"

namespace kvmsi {

namespace {

// One lock serialises standard output, the log file and its replacement:
// records come from the user-interface thread and the workers alike.
class LogLock {
public:
    void lock() { platform::LockLog(); }
    void unlock() { platform::UnlockLog(); }
};
using platform::LogFileHandle;  // null: no file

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
    return platform::StandardOutputText(UpToNull(text));
}

// Writes one record's line to the log file, or keeps it for the file that
// may come. The caller holds the log lock.
void WriteRecordLine(const std::string& line) {
    if (logFile != nullptr) {
        platform::WriteLogFile(logFile, line);
    } else if (keepingEarly && !fileAdded && line.size() <= sizeof(earlyLines) - earlyLength) {
        std::memcpy(earlyLines + earlyLength, line.data(), line.size());
        earlyLength += line.size();
    }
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
    const bool converted = platform::ToLocalTime(seconds, local);
    stamp.threadId = platform::CurrentThreadId();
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

void InstallSetupLog() {
    if (installed.exchange(true)) return;
    // With a sink of its own, the library no longer uses its default output.
    boost::log::core::get()->add_sink(boost::make_shared<SetupLogSink>());
}

bool AddSetupLogFile(const std::wstring& path, const std::wstring& headerLine) {
    try {
        InstallSetupLog();
        std::wstring refusal;
        LogFileHandle file = platform::OpenLogFileForAppending(path, refusal);
        if (file == nullptr) {
            // Standard output tells why a file is not used at all; a file
            // that merely cannot be opened changes nothing there.
            if (!refusal.empty()) {
                PrintOnStandardOutput(L"The log file \"" + path + L"\" is not used: " + refusal + L".");
            }
            return false;
        }
        if (!platform::WriteLogFile(file, FileText(headerLine) + "\r\n")) {
            platform::CloseLogFile(file);
            return false;
        }
        LogFileHandle previous = nullptr;
        {
            std::lock_guard<LogLock> hold(logLock);
            if (!fileAdded) {
                platform::WriteLogFile(file, std::string(earlyLines, earlyLength));
                earlyLength = 0;
                fileAdded = true;
            }
            previous = logFile;
            logFile = file;
        }
        platform::CloseLogFile(previous);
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
    platform::CloseLogFile(previous);
}

}  // namespace kvmsi
