#include "riviru/io/win/RemoveFolderTree.h"

#include <vector>

#include "riviru/io/win/FolderHandles.h"
#include "riviru/win/UniqueResource.h"

namespace riviru {

namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsLink(DWORD attributes) noexcept {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsFolder(DWORD attributes) noexcept {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The path as CreateFileW takes it beyond MAX_PATH characters.
std::wstring LongPath(const std::wstring& path) {
    if (path.size() < MAX_PATH || path.compare(0, 4, L"\\\\?\\") == 0) return path;
    if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

class FolderRemover {
public:
    // left (may be null) receives the entries that stay.
    FolderRemover(FolderRemoveFlags flags, std::vector<FolderLeftover>* left) noexcept
        : flags_(flags), left_(left) {}

    bool RemoveContents(HANDLE folder) {
        std::vector<FolderEntry> entries;
        if (!ListFolder(folder, entries)) return Fail();
        bool result = true;
        for (const FolderEntry& entry : entries) {
            if (RemoveEntry(folder, entry)) continue;
            result = false;
            if (HasFlag(flags_, FolderRemoveFlags::StopOnError)) break;
        }
        if (!result) ::SetLastError(lastFailure_);
        return result;
    }

    // Notes an entry that stays, by its path below the removal's folder
    // (name empty: the folder now being emptied itself).
    void Left(const std::wstring& name, bool isFolder, DWORD error) {
        if (left_ == nullptr) return;
        std::wstring path = where_;
        if (!path.empty() && !name.empty()) path += L'\\';
        path += name;
        left_->push_back(FolderLeftover{std::move(path), isFolder, error});
    }

    // Removes a link through a handle on the link itself. A handle that
    // reached the target instead (the open followed the link) must not be
    // used: deleting through it would remove the target.
    bool RemoveLink(HANDLE link, const HandleFacts& facts) {
        if (!IsLink(facts.attributes)) return FailWith(ERROR_CANT_ACCESS_FILE);
        if ((facts.attributes & FILE_ATTRIBUTE_READONLY) != 0 && !ClearReadOnly(link)) return false;
        return DeleteByHandle(link) || Fail();
    }

    bool RemoveFile(HANDLE file, const HandleFacts& facts) {
        if ((facts.attributes & FILE_ATTRIBUTE_READONLY) != 0 && !ClearReadOnly(file)) return false;
        return DeleteByHandle(file) || Fail();
    }

    DWORD LastFailure() const noexcept { return lastFailure_; }

    // Records the error of the call that just failed; always false.
    bool Fail() noexcept {
        lastFailure_ = ::GetLastError();
        return false;
    }

    bool FailWith(DWORD error) noexcept {
        ::SetLastError(error);
        return Fail();
    }

private:
    // Removes one entry; one that stays is noted, after whatever stays
    // inside it.
    bool RemoveEntry(HANDLE folder, const FolderEntry& listed) {
        bool isFolder = IsFolder(listed.attributes) && !IsLink(listed.attributes);
        if (TryRemoveEntry(folder, listed, isFolder)) return true;
        Left(listed.name, isFolder, lastFailure_);
        return false;
    }

    // isFolder is set to what the entry's handle shows once it is open.
    bool TryRemoveEntry(HANDLE folder, const FolderEntry& listed, bool& isFolder) {
        if (IsFolder(listed.attributes) && !HasFlag(flags_, FolderRemoveFlags::Recurse)) return true;
        ACCESS_MASK access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
        if (IsFolder(listed.attributes) && !IsLink(listed.attributes)) access |= FILE_LIST_DIRECTORY;
        win::unique_handle entry;
        if (const DWORD error = OpenInFolder(folder, listed.name, access, kShareAll, entry); error != 0) {
            return FailWith(error);
        }
        HandleFacts facts;
        if (!QueryHandleFacts(entry.get(), facts)) return Fail();
        if (IsLink(listed.attributes) || IsLink(facts.attributes)) {
            isFolder = false;
            return RemoveLink(entry.get(), facts);
        }
        isFolder = IsFolder(facts.attributes);
        if (!isFolder) return RemoveFile(entry.get(), facts);
        if (!HasFlag(flags_, FolderRemoveFlags::Recurse)) return true;
        if ((access & FILE_LIST_DIRECTORY) == 0) return FailWith(ERROR_CANT_ACCESS_FILE);
        // The listing read after the open must show this very folder under
        // its name: a folder exchanged for a link between the listing and
        // the open, on a system whose opens follow links, is never entered.
        FolderEntry now;
        if (!FindInFolder(folder, listed.name, now)) return Fail();
        const bool sameFolder = now.fileId == 0 || facts.fileId == 0 || now.fileId == facts.fileId;
        if (IsLink(now.attributes) || !sameFolder) return FailWith(ERROR_CANT_ACCESS_FILE);
        // Tried even when something inside stayed: the folder's own failure
        // (not empty) is then the last one.
        const std::size_t whereLength = where_.size();
        if (!where_.empty()) where_ += L'\\';
        where_ += listed.name;
        const bool emptied = RemoveContents(entry.get());
        where_.resize(whereLength);
        if (!emptied && HasFlag(flags_, FolderRemoveFlags::StopOnError)) return false;
        return (DeleteByHandle(entry.get()) || Fail()) && emptied;
    }

    // Clears the attributes through the handle, so that a link's own
    // attributes change and never its target's.
    bool ClearReadOnly(HANDLE handle) {
        if (!HasFlag(flags_, FolderRemoveFlags::ClearReadOnly)) return FailWith(ERROR_ACCESS_DENIED);
        FILE_BASIC_INFO info{};
        info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        return ::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof(info)) || Fail();
    }

    FolderRemoveFlags flags_;
    std::vector<FolderLeftover>* left_;
    std::wstring where_;  // the folder now being emptied, below the removal's folder
    DWORD lastFailure_ = ERROR_SUCCESS;
};

bool RemoveTree(const std::wstring& path, FolderRemoveFlags flags, std::vector<FolderLeftover>* left);

}  // namespace

bool RemoveFolderContents(HANDLE folder, FolderRemoveFlags flags) {
    return FolderRemover(flags, nullptr).RemoveContents(folder);
}

bool RemoveFolderContents(HANDLE folder, FolderRemoveFlags flags, std::vector<FolderLeftover>& left) {
    return FolderRemover(flags, &left).RemoveContents(folder);
}

bool RemoveFolderTree(const std::wstring& path, FolderRemoveFlags flags) {
    return RemoveTree(path, flags, nullptr);
}

bool RemoveFolderTree(const std::wstring& path, FolderRemoveFlags flags, std::vector<FolderLeftover>& left) {
    return RemoveTree(path, flags, &left);
}

namespace {

bool RemoveTree(const std::wstring& path, FolderRemoveFlags flags, std::vector<FolderLeftover>* left) {
    if (!IsRemovableFolderPath(path)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const bool removeRoot = HasFlag(flags, FolderRemoveFlags::RemoveRoot);
    // The attributes the path's listing shows: the open below may follow a
    // link on systems that cannot open links themselves.
    const DWORD listed = ::GetFileAttributesW(LongPath(path).c_str());
    const ACCESS_MASK access =
        FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE | (removeRoot ? DELETE : 0) |
        (listed != INVALID_FILE_ATTRIBUTES && !IsLink(listed) ? FILE_LIST_DIRECTORY : 0);
    // No delete sharing: the folder cannot be renamed or replaced while its
    // contents go.
    const win::unique_file root(
        ::CreateFileW(LongPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FolderRemover remover(flags, left);
    if (!root) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            remover.Left(L"", listed == INVALID_FILE_ATTRIBUTES || !IsLink(listed), error);
        }
        ::SetLastError(error);
        return false;
    }
    HandleFacts facts;
    if (!QueryHandleFacts(root.get(), facts)) return false;
    if ((listed != INVALID_FILE_ATTRIBUTES && IsLink(listed)) || IsLink(facts.attributes)) {
        if (!removeRoot || remover.RemoveLink(root.get(), facts)) return true;
        remover.Left(L"", false, remover.LastFailure());
        ::SetLastError(remover.LastFailure());
        return false;
    }
    if (!IsFolder(facts.attributes)) {
        ::SetLastError(ERROR_DIRECTORY);
        return false;
    }
    if ((access & FILE_LIST_DIRECTORY) == 0) {
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return false;
    }
    const bool emptied = remover.RemoveContents(root.get());
    if (!emptied && HasFlag(flags, FolderRemoveFlags::StopOnError)) return false;
    if (removeRoot && !DeleteByHandle(root.get())) {
        const DWORD error = ::GetLastError();
        remover.Left(L"", true, error);
        ::SetLastError(error);
        return false;
    }
    if (!emptied) ::SetLastError(remover.LastFailure());
    return emptied;
}

}  // namespace

}  // namespace riviru
