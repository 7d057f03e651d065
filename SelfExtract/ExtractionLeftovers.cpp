#include "ExtractionLeftovers.h"

#include <cstdint>

#include "common/setup/SetupLog.h"
#include "riviru/errors/FormatErrorText.h"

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

void ReportLeftovers(const std::wstring& folder, const std::vector<riviru::FolderLeftover>& left) {
    if (left.empty()) return;
    const std::vector<std::wstring> paths = LeftoverPaths(folder, left);
    for (std::size_t i = 0; i < left.size(); ++i) {
        kvmsi::LogRunRecord(kvmsi::Severity::Warning,
                            std::wstring(left[i].isFolder ? L"Could not remove the folder \""
                                                          : L"Could not remove the file \"") +
                                paths[i] + L"\": " + ErrorText(left[i].error));
    }
    kvmsi::LogRunRecord(kvmsi::Severity::Warning,
                        L"The extraction folder \"" + FullPath(folder, std::wstring()) + L"\" stays with " +
                            std::to_wstring(left.size()) + L" files and folders that could not be removed.");
}
