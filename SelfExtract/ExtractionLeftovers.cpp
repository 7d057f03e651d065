#include "ExtractionLeftovers.h"

#include <cstdint>
#include <utility>

#include "common/setup/SetupLog.h"
#include "riviru/errors/FormatErrorText.h"
#include "sfx/LeftoverOrder.h"

namespace {

std::wstring FullPath(const std::wstring& folder, const std::wstring& below) {
    if (!below.empty())
        return folder.empty() || folder.back() == L'\\' ? folder + below : folder + L'\\' + below;
    std::wstring path = folder;
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring ErrorText(DWORD error) {
    return riviru::FormatErrorText(static_cast<std::int32_t>(error));
}

}  // namespace

std::vector<std::wstring> LeftoverPaths(const std::wstring& folder,
                                        const std::vector<riviru::FolderLeftover>& left) {
    std::vector<std::wstring> paths;
    paths.reserve(left.size());
    for (const riviru::FolderLeftover& entry : left) paths.push_back(FullPath(folder, entry.path));
    return paths;
}

void ReportLeftovers(const std::wstring& folder, const std::vector<riviru::FolderLeftover>& left,
                     bool elevated, const RemoveAtRestartFunction& removeAtRestart) {
    if (left.empty()) return;
    const std::vector<std::wstring> paths = LeftoverPaths(folder, left);
    std::vector<sfx::Leftover> entries;
    for (std::size_t i = 0; i < left.size(); ++i) {
        kvmsi::LogRunRecord(kvmsi::Severity::Warning,
                            std::wstring(left[i].isFolder ? L"Could not remove the folder \""
                                                          : L"Could not remove the file \"") +
                                paths[i] + L"\": " + ErrorText(left[i].error));
        entries.push_back(sfx::Leftover{paths[i], left[i].isFolder});
    }
    const std::wstring root = FullPath(folder, std::wstring());
    if (!elevated) {
        // Only an elevated process may hand files to the system for removal
        // at the next restart.
        kvmsi::LogRunRecord(kvmsi::Severity::Warning, L"The extraction folder \"" + root + L"\" stays with " +
                                                          std::to_wstring(left.size()) +
                                                          L" files and folders that could not be removed.");
        return;
    }
    std::size_t handed = 0;
    for (const sfx::Leftover& entry : sfx::OrderForRemovalAtRestart(std::move(entries))) {
        const DWORD error = removeAtRestart(entry.path);
        if (error == ERROR_SUCCESS) {
            ++handed;
            continue;
        }
        kvmsi::LogRunRecord(
            kvmsi::Severity::Warning,
            L"Could not have \"" + entry.path + L"\" removed at the next restart: " + ErrorText(error));
    }
    kvmsi::LogRunRecord(handed == left.size() ? kvmsi::Severity::Info : kvmsi::Severity::Warning,
                        std::to_wstring(handed) + L" of " + std::to_wstring(left.size()) +
                            L" files and folders left in \"" + root +
                            L"\" are removed by the system at the next restart.");
}

DWORD RemoveAtNextRestart(const std::wstring& path) {
    if (::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}
