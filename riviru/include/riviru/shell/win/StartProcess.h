// Starting a program plainly (CreateProcessW) or through the shell
// (ShellExecuteExW, optionally elevated) and handing its process back.
#pragma once
#include <windows.h>

#include <cstdint>

#include "riviru/win/UniqueResource.h"

namespace riviru {

// Mode flags of StartProcess; 0 picks CreateProcessW before Windows Vista and
// the shell from Vista on.
enum StartProcessMode : std::uint32_t {
    UseCreateProcess = 1,  // always start with CreateProcessW
    UseShellExecute = 2,   // never use CreateProcessW
    RunElevated = 4,       // through the shell with the verb "runas" instead of "open"
};

// The started process as StartProcess gives it back, with owners of its
// handles. A start through the shell fills in only the process handle.
struct ProcessInformation {
    win::unique_handle process;
    win::unique_handle thread;
    DWORD processId = 0;
    DWORD threadId = 0;
};

// Starts program with parameters (may be null). Without a workingFolder an
// absolute program path starts in its own folder and a relative one in the
// inherited current folder. With info the process (and, for CreateProcessW,
// thread) handle is given back; without it the handles are closed. False on
// failure with the thread's last error set by the system; nothing is thrown.
bool StartProcess(HWND owner, const wchar_t* program, const wchar_t* parameters, ProcessInformation* info,
                  const wchar_t* workingFolder, int show, std::uint32_t mode);

// Flags of StartProgram.
enum StartProgramFlags : std::uint32_t {
    StartSuspended = 1,  // the first thread waits for ResumeThread (info.thread), e.g. until the
                         // process is in a job, so that nothing it starts runs outside it
};

// Starts the program at applicationName, a full path that the system opens
// as it is (never searched for, never handed to the shell), with its whole
// commandLine (the program first, as the program's argument 0), no inherited
// handles and the show command; workingFolder may be null (the inherited
// one); flags are StartProgramFlags. False on failure with the thread's last
// error set by the system.
bool StartProgram(const wchar_t* applicationName, const wchar_t* commandLine, const wchar_t* workingFolder,
                  int show, ProcessInformation& info, std::uint32_t flags = 0);

}  // namespace riviru
