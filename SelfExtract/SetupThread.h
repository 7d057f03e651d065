// CSetupThread: the worker that writes the forwarded values, starts the
// setup, waits for it to end and removes the extraction folder. It reports to
// the progress dialog only by posting WM_SFX_HIDE once the setup runs and
// WM_SFX_SETUP_DONE at the end (SfxMessages.h).
#pragma once
#include <cstdint>
#include <string>

#include "SetupStartInfo.h"
#include "framework/MfcWorkerThread.h"
#include "riviru/shell/win/ProcessTreeJob.h"
#include "riviru/shell/win/StartProcess.h"
#include "sfx/SetupLaunch.h"

class CSetupThread : public riviru::CMfcWorkerThread {
public:
    CSetupThread() = default;
    // Waits for a running setup worker: Run uses this class's members.
    ~CSetupThread() override;

    // Copies info and starts Run on a new thread. Refused (false, nothing
    // changed) while an earlier run still goes on.
    bool Begin(const SetupStartInfo& info);

    // Starts info's setup file without the shell (sfx::PlanSetupLaunch: the
    // program by its full path, a batch file in the system's command
    // processor), posts WM_SFX_HIDE, waits for the process and one more
    // second, and returns its exit code (0 when it cannot be read). Only when
    // the stub runs unelevated and the setup asks for elevation does the
    // shell's elevation prompt start it. With info.waitForAllProcesses the
    // setup starts suspended in a job of its own and the wait lasts until
    // every process of the job has ended (no extra second); where the job
    // cannot be had (the shell started the setup, or the system refuses a
    // job inside the stub's own), the wait covers the setup alone, as is
    // logged. The exit code is always the setup's own. Throws
    // riviru::FileException with the system error and the setup file's path
    // when the start fails (also when a setup inside the held folder could
    // not be held).
    virtual std::uint32_t RunSetupAndWait();

    // The file name of a failed start; read it after WM_SFX_SETUP_DONE.
    const std::wstring& GetErrorText() const noexcept { return errorText; }

protected:
    std::uint32_t Run() override;
    // Removes the extraction folder after the setup (the held folder through
    // its handle, else extractDir by path). What stays is logged by name and
    // stays (ReportLeftovers). Whatever it throws is logged and the run's
    // end is reported all the same.
    virtual void RemoveExtractionFolder();
    // The two ways of starting, and whether the stub runs elevated; seams for
    // the tests. Each start returns the Win32 error, 0 when it worked; a
    // suspended start leaves the process's first thread waiting.
    virtual DWORD CreateSetupProcess(const sfx::SetupLaunch& launch, bool suspended,
                                     riviru::ProcessInformation& process);
    virtual DWORD ElevateSetupProcess(const sfx::SetupLaunch& launch, riviru::ProcessInformation& process);
    virtual bool IsElevated() const;

private:
    // Starts the setup as RunSetupAndWait says, suspended in job when job
    // was created; gives the Win32 error and the API that failed. On return
    // the process runs, and job is empty unless it holds the process.
    DWORD StartSetup(const sfx::SetupLaunch& launch, riviru::ProcessTreeJob& job,
                     riviru::ProcessInformation& process, const char*& api);

    SetupStartInfo info;
    std::wstring errorText;
};
