/*
 * Logs one warning for each leftover of a folder removal, with its full path and its error. It
 * then logs one summary warning that names the folder and the number of leftovers.
 */
#include "ExtractionLeftovers.h"

#include <cstdint>

#include "common/setup/SetupLog.h"
#include "riviru/errors/FormatErrorText.h"
#include "riviru/io/PathText.h"

namespace {

// The extraction folder without its trailing backslash (a drive root keeps it).
std::wstring FolderPath(std::wstring folder) {
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return folder;
}

}  // namespace

void ReportLeftovers(const std::wstring& folder, const std::vector<riviru::FolderLeftover>& left) {
    if (left.empty()) return;
    for (const riviru::FolderLeftover& entry : left) {
        const std::wstring path =
            entry.path.empty() ? FolderPath(folder) : riviru::JoinPath(folder, entry.path);
        kvmsi::LogRunRecord(kvmsi::Severity::Warning,
                            std::wstring(entry.isFolder ? L"Could not remove the folder \""
                                                        : L"Could not remove the file \"") +
                                path + L"\": " +
                                riviru::FormatErrorText(static_cast<std::int32_t>(entry.error)));
    }
    kvmsi::LogRunRecord(kvmsi::Severity::Warning, L"The extraction folder \"" + FolderPath(folder) +
                                                      L"\" stays with " + std::to_wstring(left.size()) +
                                                      L" files and folders that could not be removed.");
}
