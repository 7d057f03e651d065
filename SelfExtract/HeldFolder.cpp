#include "HeldFolder.h"

#include <utility>

HeldFolder::HeldFolder(riviru::win::unique_handle handle, std::wstring path,
                       const riviru::HandleFacts& facts) noexcept
    : handle_(std::move(handle)), path_(std::move(path)), facts_(facts) {}

bool HeldFolder::Remove() {
    return RemoveAndList(nullptr);
}

bool HeldFolder::Remove(std::vector<riviru::FolderLeftover>& left) {
    return RemoveAndList(&left);
}

bool HeldFolder::RemoveAndList(std::vector<riviru::FolderLeftover>* left) {
    if (!handle_) return false;
    constexpr riviru::FolderRemoveFlags kFlags =
        riviru::FolderRemoveFlags::Recurse | riviru::FolderRemoveFlags::ClearReadOnly;
    const bool emptied = left != nullptr ? riviru::RemoveFolderContents(handle_.get(), kFlags, *left)
                                         : riviru::RemoveFolderContents(handle_.get(), kFlags);
    const DWORD contentsError = ::GetLastError();
    // The folder itself stays, with the error that tells why.
    const auto stays = [left](DWORD error) {
        if (left != nullptr) left->push_back(riviru::FolderLeftover{std::wstring(), true, error});
        ::SetLastError(error);
        return false;
    };
    // The held handle shares no deletion, not even with this process: the
    // folder is opened once more, by its path, for the delete.
    handle_.reset();
    if (!emptied) {
        stays(ERROR_DIR_NOT_EMPTY);
        ::SetLastError(contentsError);  // the last failure inside, as RemoveFolderContents gave it
        return false;
    }
    const riviru::win::unique_file folder(::CreateFileW(
        path_.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return stays(::GetLastError());
    riviru::HandleFacts now;
    if (!riviru::QueryHandleFacts(folder.get(), now)) return stays(::GetLastError());
    // Anything else now under that name (it was held until a moment ago) is
    // not this run's to delete.
    if (now.volume != facts_.volume || now.fileId != facts_.fileId ||
        (now.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return false;
    }
    return riviru::DeleteByHandle(folder.get()) || stays(::GetLastError());
}
