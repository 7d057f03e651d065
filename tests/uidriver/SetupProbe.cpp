// setupprobe: a stand-in for a product's setup program in the end-to-end
// tests. It reports how it was started and ends with a chosen exit code.
//
// Environment:
//   SFX_PROBE_REPORT  path of the report file (default: setupprobe-report.txt
//                     next to this program); an existing file is replaced
//   SFX_PROBE_EXIT    exit code, unsigned decimal or 0x-hexadecimal (default 0)
//   SFX_PROBE_COPY_TO a folder that receives a copy of the working folder's
//                     files and folders (empty ones too) before the report,
//                     so that a test can compare what the setup was given
//   SFX_PROBE_WAIT_FOR a file whose appearance the probe waits for (at most
//                     two minutes) after writing its report, so that a test
//                     can look at the stub's windows while the setup runs
//
// Arguments that the probe acts on (any others are only reported):
//   --relaunch REPORT  a setup that starts a copy of itself and ends before
//                      it: after its own report the probe starts itself
//                      again with --relaunched REPORT EVENT and ends (with
//                      SFX_PROBE_EXIT) as soon as the copy has set the named
//                      event EVENT, or has ended. The copy creates
//                      relaunch.lock in its own folder, held open without
//                      delete sharing, sets the event, waits three seconds,
//                      reads payload.txt in its folder and writes the
//                      relaunch report to REPORT (a path outside that folder).
//
// Report: UTF-8 text, one fact a line, KEY=VALUE, in this order:
//   commandLine=TEXT    the whole command line (GetCommandLineW)
//   arg=TEXT            one line per argument as the C runtime splits it,
//                       the program name first
//   workingFolder=TEXT  the current folder at start
//   valuesFile=TEXT     the path after the first argument "-m", when there is one
//   values=TEXT         that file's content (its bytes, UTF-8 as the stub writes it)
//   valuesError=CODE    instead of values: the Windows error of reading it
//   end=1               the report is complete
// In TEXT a backslash, carriage return, line feed and tab are written as \\,
// \r, \n and \t; nothing else is escaped.
//
// Relaunch report, in the same form:
//   lockFile=TEXT       the path of relaunch.lock
//   lockError=CODE      instead: the Windows error of creating it
//   payload=TEXT        payload.txt's content, read after the wait
//   payloadError=CODE   instead: the Windows error of reading it
//   end=1
#include "DriverSupport.h"

#include <string>
#include <string_view>

namespace {

using uidriver::ToUtf8;
using uidriver::UniqueHandle;

std::string Escape(std::string_view bytes) {
    std::string escaped;
    for (const char c : bytes) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, 32768);
    return length > 0 && length < 32768 ? std::wstring(buffer, length) : std::wstring();
}

std::wstring DefaultReportPath() {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.erase(path.rfind(L'\\') + 1);
    return path + L"setupprobe-report.txt";
}

// The bytes of the file, or the Windows error of opening or reading it.
bool ReadFileBytes(const std::wstring& path, std::string& bytes, DWORD& error) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    char buffer[4096];
    DWORD got = 0;
    for (;;) {
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        if (got == 0) return true;
        bytes.append(buffer, got);
    }
}

// Copies every file and folder below from into to (which must exist).
void CopyTree(const std::wstring& from, const std::wstring& to) {
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((from + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring source = from + L"\\" + name;
        const std::wstring target = to + L"\\" + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            ::CreateDirectoryW(target.c_str(), nullptr);
            CopyTree(source, target);
        } else {
            ::CopyFileW(source.c_str(), target.c_str(), FALSE);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

std::wstring OwnFolder() {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.erase(path.rfind(L'\\') + 1);
    return path;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file &&
           ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// The quoting that the C runtime undoes, for the copy's command line.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L'"';
}

// The first process of --relaunch: starts the copy and waits until it holds
// its lock file (or has ended); false when the copy could not be started.
bool StartCopyAndWaitForItsLock(const std::wstring& report) {
    const std::wstring eventName = L"setupprobe-relaunch-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(::GetTickCount());
    UniqueHandle locked(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    if (!locked) return false;
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring program(self, length);
    std::wstring commandLine =
        Quoted(program) + L" --relaunched " + Quoted(report) + L" " + Quoted(eventName);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        return false;
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    const HANDLE either[] = {locked.get(), process.get()};
    ::WaitForMultipleObjects(2, either, FALSE, 60000);
    return true;
}

// The copy of --relaunch: holds its lock file, tells the first process,
// outlives it and reports whether its folder's payload.txt is still there.
int RunRelaunchedCopy(const std::wstring& report, const std::wstring& eventName) {
    const std::wstring folder = OwnFolder();
    const std::wstring lockPath = folder + L"relaunch.lock";
    std::string facts;
    UniqueHandle lock(::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (lock)
        facts += "lockFile=" + Escape(ToUtf8(lockPath)) + "\n";
    else
        facts += "lockError=" + std::to_string(::GetLastError()) + "\n";
    if (UniqueHandle locked{::OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName.c_str())})
        ::SetEvent(locked.get());

    ::Sleep(3000);
    std::string payload;
    DWORD error = 0;
    if (ReadFileBytes(folder + L"payload.txt", payload, error))
        facts += "payload=" + Escape(payload) + "\n";
    else
        facts += "payloadError=" + std::to_string(error) + "\n";
    facts += "end=1\n";
    WriteWhole(report, facts);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring_view(argv[1]) == L"--relaunched")
        return RunRelaunchedCopy(argv[2], argv[3]);

    std::string report = "commandLine=" + Escape(ToUtf8(::GetCommandLineW())) + "\n";
    for (int i = 0; i < argc; ++i) report += "arg=" + Escape(ToUtf8(argv[i])) + "\n";

    wchar_t folder[MAX_PATH];
    const DWORD folderLength = ::GetCurrentDirectoryW(MAX_PATH, folder);
    report += "workingFolder=" + Escape(ToUtf8(std::wstring_view(folder, folderLength))) + "\n";

    for (int i = 1; i + 1 < argc; ++i) {
        if (std::wstring_view(argv[i]) != L"-m") continue;
        report += "valuesFile=" + Escape(ToUtf8(argv[i + 1])) + "\n";
        std::string content;
        DWORD error = 0;
        if (ReadFileBytes(argv[i + 1], content, error))
            report += "values=" + Escape(content) + "\n";
        else
            report += "valuesError=" + std::to_string(error) + "\n";
        break;
    }
    const std::wstring copyTo = Environment(L"SFX_PROBE_COPY_TO");
    if (!copyTo.empty()) CopyTree(std::wstring(folder, folderLength), copyTo);
    report += "end=1\n";

    std::wstring reportPath = Environment(L"SFX_PROBE_REPORT");
    if (reportPath.empty()) reportPath = DefaultReportPath();
    UniqueHandle file(::CreateFileW(reportPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file) ::WriteFile(file.get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);

    file.reset();

    const std::wstring waitFor = Environment(L"SFX_PROBE_WAIT_FOR");
    for (int waited = 0; !waitFor.empty() && waited < 120000; waited += 50) {
        if (::GetFileAttributesW(waitFor.c_str()) != INVALID_FILE_ATTRIBUTES) break;
        ::Sleep(50);
    }

    for (int i = 1; i + 1 < argc; ++i) {
        if (std::wstring_view(argv[i]) == L"--relaunch") {
            StartCopyAndWaitForItsLock(argv[i + 1]);
            break;
        }
    }

    const std::wstring exitText = Environment(L"SFX_PROBE_EXIT");
    const auto exitCode = uidriver::ParseNumber(exitText);
    return static_cast<int>(exitCode ? static_cast<DWORD>(*exitCode) : 0);
}
