// The extraction folder of a normal run, held open from its creation to its
// removal. The handle shares reading and writing but not deletion: no other
// process can rename, replace or delete the folder while the run lasts, and
// what the run removes at its end is only what lies inside this very folder.
// The handle asks for no delete access itself, so the setup program and the
// engine open the folder (as a working folder, say) as usual.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "riviru/io/win/FolderHandles.h"
#include "riviru/io/win/RemoveFolderTree.h"
#include "riviru/win/UniqueResource.h"

class HeldFolder {
public:
    HeldFolder() = default;
    // Takes the handle on a folder this run created; path is where the handle
    // says the folder is (with a trailing backslash), facts its identity.
    HeldFolder(riviru::win::unique_handle handle, std::wstring path,
               const riviru::HandleFacts& facts) noexcept;

    bool IsHeld() const noexcept { return static_cast<bool>(handle_); }
    HANDLE Handle() const noexcept { return handle_.get(); }
    const std::wstring& Path() const noexcept { return path_; }

    // Removes everything inside through the handle (links are removed, never
    // entered), then the folder itself, which is deleted only when what its
    // path names is still the folder that was held. Afterwards nothing is
    // held. True when everything is gone.
    bool Remove();
    // As above; what stays is appended to left by its path below the folder
    // (riviru::RemoveFolderContents), the folder itself (an empty path) last.
    // Something else found under the folder's name is not this run's and is
    // not listed.
    bool Remove(std::vector<riviru::FolderLeftover>& left);

private:
    bool RemoveAndList(std::vector<riviru::FolderLeftover>* left);

    riviru::win::unique_handle handle_;
    std::wstring path_;
    riviru::HandleFacts facts_;
};
