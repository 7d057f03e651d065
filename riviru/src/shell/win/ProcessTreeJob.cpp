#include "riviru/shell/win/ProcessTreeJob.h"

#include <utility>

namespace riviru {
namespace {

// The key the job's messages arrive with; the port hears of this job only.
constexpr ULONG_PTR kJobKey = 1;

// How long one wait for a message lasts before the job's count is read.
constexpr DWORD kCountInterval = 1000;

}  // namespace

bool ProcessTreeJob::Create() {
    win::unique_handle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return false;
    win::unique_handle port(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    if (!port) return false;
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
    association.CompletionKey = reinterpret_cast<PVOID>(kJobKey);
    association.CompletionPort = port.get();
    if (!::SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation, &association,
                                   sizeof association))
        return false;
    job_ = std::move(job);
    port_ = std::move(port);
    return true;
}

DWORD ProcessTreeJob::Assign(HANDLE process) const noexcept {
    if (!job_) return ERROR_INVALID_HANDLE;
    if (::AssignProcessToJobObject(job_.get(), process)) return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

bool ProcessTreeJob::WaitUntilEmpty(DWORD timeoutMs) const {
    if (!job_) return true;
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        // The job's own count decides before each wait and after any message
        // other than the last process's end (a process started or ended), a
        // lost one, or none within the interval.
        std::uint32_t active = 0;
        if (ActiveProcesses(active) && active == 0) return true;
        DWORD slice = kCountInterval;
        if (timeoutMs != INFINITE) {
            const ULONGLONG waited = ::GetTickCount64() - start;
            if (waited >= timeoutMs) return false;
            if (timeoutMs - waited < slice) slice = static_cast<DWORD>(timeoutMs - waited);
        }
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        if (::GetQueuedCompletionStatus(port_.get(), &message, &key, &detail, slice) && key == kJobKey &&
            message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO)
            return true;
    }
}

bool ProcessTreeJob::TotalProcesses(std::uint32_t& total) const noexcept {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!job_ || !::QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &accounting,
                                              sizeof accounting, nullptr))
        return false;
    total = accounting.TotalProcesses;
    return true;
}

bool ProcessTreeJob::ActiveProcesses(std::uint32_t& active) const noexcept {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!job_ || !::QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &accounting,
                                              sizeof accounting, nullptr))
        return false;
    active = accounting.ActiveProcesses;
    return true;
}

}  // namespace riviru
