// ProcessTreeJob: a job object that holds a started program together with
// every process it starts in turn, so that the caller can wait until all of
// them have ended (Windows only).
#pragma once
#include <windows.h>

#include <cstdint>

#include "riviru/win/UniqueResource.h"

namespace riviru {

class ProcessTreeJob {
public:
    ProcessTreeJob() = default;

    // Creates the job and the completion port that hears of its processes.
    // The job sets no limits: it allows no breakaway (a process that asks
    // to leave it is refused) and does not end its processes when it is
    // closed. False with the last error set; the object stays empty.
    bool Create();
    bool IsCreated() const noexcept { return static_cast<bool>(job_); }

    // Puts process into the job. A process started suspended and resumed
    // only afterwards cannot start anything outside the job. Returns the
    // Win32 error, 0 on success (a system that allows no job inside the job
    // the caller runs in refuses with ERROR_ACCESS_DENIED).
    DWORD Assign(HANDLE process) const noexcept;

    // Waits until no process of the job is active any more, at most
    // timeoutMs milliseconds (INFINITE: without limit). The job's message
    // that its last process has ended is the usual answer; as the system
    // does not promise to deliver its messages, the job's count of active
    // processes is read as well, every second. True when none is left.
    bool WaitUntilEmpty(DWORD timeoutMs = INFINITE) const;

    // How many processes the job has held in all; false when the system
    // cannot tell.
    bool TotalProcesses(std::uint32_t& total) const noexcept;

private:
    bool ActiveProcesses(std::uint32_t& active) const noexcept;

    win::unique_handle job_;
    win::unique_handle port_;
};

}  // namespace riviru
