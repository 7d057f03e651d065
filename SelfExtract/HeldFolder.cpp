#include "HeldFolder.h"

#include <utility>

#include "riviru/io/RemoveFolderTree.h"

HeldFolder::HeldFolder(riviru::win::unique_handle handle, std::wstring path,
                       const riviru::HandleFacts& facts) noexcept
    : handle_(std::move(handle)), path_(std::move(path)), facts_(facts) {}

bool HeldFolder::Remove() {
    if (!handle_) return false;
    const bool emptied = riviru::RemoveFolderContents(
        handle_.get(), riviru::FolderRemoveFlags::Recurse | riviru::FolderRemoveFlags::ClearReadOnly);
    // The held handle shares no deletion, not even with this process: the
    // folder is opened once more, by its path, for the delete.
    handle_.reset();
    if (!emptied) return false;
    const riviru::win::unique_file folder(::CreateFileW(
        path_.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return false;
    riviru::HandleFacts now;
    if (!riviru::QueryHandleFacts(folder.get(), now)) return false;
    // Anything else now under that name (it was held until a moment ago) is
    // not this run's to delete.
    if (now.volume != facts_.volume || now.fileId != facts_.fileId ||
        (now.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return false;
    }
    return riviru::DeleteByHandle(folder.get());
}
