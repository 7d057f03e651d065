// CExtractThread: the worker that unpacks the payload archive into the
// extraction folder. It drives the 7z archive handler with MyExtractCallback,
// which creates every entry by handles inside the held folders, and reports
// to the progress dialog only through the WM_SFX_ messages (SfxMessages.h): progress and questions are sent,
// the one final message of a run is posted. A wrong password is reported and
// the run tried again from the first entry, up to kPasswordAttempts tries.
// After a failure or a cancel it removes the folder when asked to.
// No exception leaves the thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ExtractProgressSink.h"
#include "ExtractedFileHolds.h"
#include "HeldFolder.h"
#include "HeldFolderTree.h"
#include "PackageFile.h"
#include "framework/MfcWorkerThread.h"

// What the dialog gives the worker before each start.
struct ExtractThreadParams {
    HWND window = nullptr;     // the progress dialog; every message goes here
    std::wstring archivePath;  // the archive file; the engine finds the archive inside it
    // The run's held handle on archivePath; every byte of the archive is read
    // through it. Null: the worker opens archivePath itself, the same way.
    const PackageFile* archive = nullptr;
    // Where the archive begins in the file when that is known (after the
    // configuration block of a package); 0: the engine searches its usual
    // first 8 MiB.
    std::uint64_t archiveOffset = 0;
    std::wstring extractDir;       // the folder to extract into, created when missing (see folderCreated)
    bool deleteOnFailure = false;  // remove extractDir with its contents after a failure or a cancel
    // extractDir was created by this run (a normal run): it is used only as
    // the plain folder it was made, never created or replaced by the worker.
    bool folderCreated = false;
    // The folder this run created and holds (a normal run): extracted into
    // while held, and removed through its handle after a failure or a cancel.
    std::shared_ptr<HeldFolder> folder;
    // The entries held from the end of their extraction (the setup); null:
    // none.
    std::shared_ptr<ExtractedFileHolds> holds;
};

class CExtractThread : public riviru::CMfcWorkerThread {
public:
    // How often a run asks for the password when the one given is wrong.
    static constexpr int kPasswordAttempts = 3;

    CExtractThread() = default;
    // Stops a running extraction at its next progress call and waits for it.
    ~CExtractThread() override;

    // Copies the parameters and starts a run on a new thread (createFlags 0).
    // Refused (false, nothing changed) while the previous run still goes on:
    // Wait for it first.
    bool Start(const ExtractThreadParams& params);

    // Every entry the engine prepared over this object's life, in engine
    // order, relative to the folder; a folder entry ends with a backslash.
    // Read it only while no run goes on (after Wait).
    const std::vector<std::wstring>& GetExtractedEntries() const noexcept { return extractedEntries; }

protected:
    std::uint32_t Run() override;

private:
    void Extract();
    // Opens (or, for a folder the run did not make, creates) the extraction
    // folder by handles and holds it in folders.
    void OpenExtractDir(HeldFolderTree& folders);
    void CleanUp() noexcept;
    void Post(unsigned int message) const noexcept;

    HWND window = nullptr;
    std::wstring archivePath;
    std::wstring extractDir;
    bool deleteOnFailure = false;
    bool folderCreated = false;
    const PackageFile* archive = nullptr;
    std::uint64_t archiveOffset = 0;
    std::shared_ptr<HeldFolder> folder;
    std::shared_ptr<ExtractedFileHolds> holds;
    // The entry being extracted, relative to extractDir; extractDir itself
    // when creating that folder failed.
    std::wstring currentItem;
    // The unpacked size the engine reported; 0 until then.
    std::uint64_t totalSize = 0;
    std::vector<std::wstring> extractedEntries;
    // The files this run created, over its tries.
    std::set<std::wstring> ownFiles;
};
