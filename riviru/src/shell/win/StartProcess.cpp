/*
 * Starts a program with CreateProcessW or ShellExecuteExW and can hand the caller its handles.
 * StartProcess derives a working folder from the program path, picks the route from mode and the
 * system version, and dispatches to one of the two helpers. StartProgram goes straight to
 * CreateProcessW with the caller's own application name and command line. Handles are held by
 * unique_handle, so when no info is wanted they are closed on return.
 */
#include "riviru/shell/win/StartProcess.h"

#include <shellapi.h>

#include <string>
#include <utility>

#include "riviru/shell/CommandLineText.h"
#include "riviru/win/WindowsVersion.h"

namespace riviru {
namespace {

// A system whose version cannot be read counts as Vista or later.
bool IsBeforeVista() noexcept {
    return !win::IsWindowsVersionOrLater(6, 0, true);
}

bool CreateWithShowCommand(const wchar_t* applicationName, std::wstring commandLine, ProcessInformation* info,
                           const wchar_t* workingFolder, int show, DWORD creationFlags = 0) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(applicationName, commandLine.data(), nullptr, nullptr, FALSE, creationFlags,
                          nullptr, workingFolder, &startup, &process))
        return false;
    // The handles are wrapped at once, so they close on return when info is null.
    win::unique_handle processHandle(process.hProcess), threadHandle(process.hThread);
    if (info != nullptr) {
        info->process = std::move(processHandle);
        info->thread = std::move(threadHandle);
        info->processId = process.dwProcessId;
        info->threadId = process.dwThreadId;
    }
    return true;
}

bool StartWithCreateProcess(const wchar_t* program, const wchar_t* parameters, ProcessInformation* info,
                            const wchar_t* workingFolder, int show) {
    // The path is always quoted, so a program in a folder with blanks is not
    // mistaken for a shorter one.
    std::wstring commandLine = L"\"";
    commandLine += program;
    commandLine += L'"';
    if (parameters != nullptr) {
        commandLine += L' ';
        commandLine += parameters;
    }
    return CreateWithShowCommand(nullptr, std::move(commandLine), info, workingFolder, show);
}

bool StartWithShell(HWND owner, const wchar_t* program, const wchar_t* parameters, ProcessInformation* info,
                    const wchar_t* workingFolder, int show, bool elevated) {
    // Reset first, so the thread handle and ids stay empty: this route reports only a process
    // handle.
    if (info != nullptr) *info = ProcessInformation{};
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    // A process handle is requested only when there is somewhere to put it. SEE_MASK_FLAG_NO_UI
    // keeps error dialogs from appearing, leaving failures to the return value.
    execute.fMask = SEE_MASK_FLAG_NO_UI | (info != nullptr ? SEE_MASK_NOCLOSEPROCESS : 0);
    execute.hwnd = owner;
    // runas asks the shell for elevation; open is a plain start.
    execute.lpVerb = elevated ? L"runas" : L"open";
    execute.lpFile = program;
    execute.lpParameters = parameters;
    execute.lpDirectory = workingFolder;
    execute.nShow = show;
    if (!::ShellExecuteExW(&execute)) return false;
    if (info != nullptr) info->process.reset(execute.hProcess);
    return true;
}

}  // namespace

bool StartProcess(HWND owner, const wchar_t* program, const wchar_t* parameters, ProcessInformation* info,
                  const wchar_t* workingFolder, int show, std::uint32_t mode) {
    std::wstring folder;
    // This applies only to an absolute program path. An empty folder part leaves workingFolder
    // null, so the child inherits this process's current folder.
    if (workingFolder == nullptr && !IsRelativePath(program)) {
        folder = GetFolderPart(program);
        if (!folder.empty()) workingFolder = folder.c_str();
    }
    // UseCreateProcess always wins. Without it, CreateProcessW is used only before Vista and only
    // when UseShellExecute is not set. RunElevated has no effect on the CreateProcessW route.
    if ((mode & UseCreateProcess) != 0 || ((mode & UseShellExecute) == 0 && IsBeforeVista()))
        return StartWithCreateProcess(program, parameters, info, workingFolder, show);
    return StartWithShell(owner, program, parameters, info, workingFolder, show, (mode & RunElevated) != 0);
}

bool StartProgram(const wchar_t* applicationName, const wchar_t* commandLine, const wchar_t* workingFolder,
                  int show, ProcessInformation& info, std::uint32_t flags) {
    // Cleared first, so a failed call leaves nothing from an earlier use.
    info = ProcessInformation{};
    // Both strings are required, and the error is reported through SetLastError just as
    // CreateProcessW failures are.
    if (applicationName == nullptr || commandLine == nullptr) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // CreateProcessW may write into the command line: it gets a copy.
    const DWORD creationFlags = (flags & StartSuspended) != 0 ? CREATE_SUSPENDED : 0;
    return CreateWithShowCommand(applicationName, commandLine, &info, workingFolder, show, creationFlags);
}

}  // namespace riviru
