// MyExtractCallback: the extraction callback that the worker hands to the 7z
// archive handler (IInArchive::Extract). It creates every entry itself,
// relative to the held folders of a HeldFolderTree and never following a
// link, and gives the handler an output stream over the file it created. It
// reports progress to the dialog, checks the free space, asks before
// overwriting, asks for the password, records every entry, gives each file
// the time and attributes the archive stores and turns the handler's
// per-entry results into HRESULTs that stop it on a failure. Every operation
// is an exception barrier.
#pragma once
#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include <cstdint>
#include <set>
#include <string>

#include "7zip/Archive/IArchive.h"
#include "7zip/IPassword.h"
#include "ExtractProgressSink.h"
#include "ExtractedFileHolds.h"
#include "HeldFolderTree.h"
#include "engine/HandleOutStream.h"
#include "riviru/win/UniqueResource.h"
#include "sfx/SfxTypes.h"

// The COM interfaces have no virtual destructor by design; the object deletes
// itself in Release, through its own (virtual) destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class MyExtractCallback final : public IArchiveExtractCallback, public ICryptoGetTextPassword {
public:
    // What the callback works with; all of it outlives the object (the worker
    // releases it before its run ends).
    struct Setup {
        ExtractProgressSink sink;
        HeldFolderTree& folders;
        IInArchive& archive;
        // The entries' declared sizes summed without wrap-around: the
        // free-space check uses the larger of it and the handler's total,
        // so that sizes crafted to overflow cannot make a huge extraction
        // look small.
        std::uint64_t declaredTotal;
        // The name of an entry that stores none.
        std::wstring defaultName;
        // Entries to hold once written, and where the holds go; null: none.
        ExtractedFileHolds* holds = nullptr;
        // The files earlier tries of this run created (relative, with
        // backslashes): written anew without a question, since they hold
        // what a wrong password made of them. The callback adds each file
        // it creates. Null: none kept.
        std::set<std::wstring>* ownFiles = nullptr;
    };

    // A new object on the heap with one reference, held by the result.
    static riviru::win::com_ptr<MyExtractCallback> Create(const Setup& setup);

    MyExtractCallback(const MyExtractCallback&) = delete;
    MyExtractCallback& operator=(const MyExtractCallback&) = delete;

    // The last failure text meant for the user (an output file or folder
    // that cannot be made, an exception's text); empty when none.
    const std::wstring& GetMessageError() const noexcept { return messageError; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    // IProgress
    HRESULT STDMETHODCALLTYPE SetTotal(UInt64 total) noexcept override;
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* completed) noexcept override;

    // IArchiveExtractCallback
    HRESULT STDMETHODCALLTYPE GetStream(UInt32 index, ISequentialOutStream** outStream,
                                        Int32 askExtractMode) noexcept override;
    HRESULT STDMETHODCALLTYPE PrepareOperation(Int32 askExtractMode) noexcept override;
    HRESULT STDMETHODCALLTYPE SetOperationResult(Int32 result) noexcept override;

    // ICryptoGetTextPassword
    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* out) noexcept override;

private:
    explicit MyExtractCallback(const Setup& setup) noexcept : setup_(setup) {}
    virtual ~MyExtractCallback() = default;

    HRESULT CurrentExceptionResult() noexcept;
    HRESULT StopRequestResult() const noexcept;
    // The entry's stored last-write time (100 ns units since 1601) and
    // attributes; 0 for what the archive does not store.
    std::uint64_t StoredTime(UInt32 index) const;
    DWORD StoredAttributes(UInt32 index) const;
    // Whether the archive marks the entry as encrypted.
    bool IsEncrypted(UInt32 index) const noexcept;
    // Creates the file entry (relative path) and gives its stream, or none
    // when an existing file is kept.
    HRESULT OpenFileEntry(const std::wstring& entry, ISequentialOutStream** outStream);
    // Opens the existing file leaf in folder for writing, a read-only one
    // made writable first. Returns the Win32 error.
    static DWORD OpenExistingForWriting(HANDLE folder, const std::wstring& leaf,
                                        riviru::win::unique_handle& file);
    // Whether an existing file is overwritten; E_ABORT for a cancel.
    HRESULT DecideOverwrite(const std::wstring& existing, bool& overwrite);
    // The report of an entry that cannot be made: a link on the way is a
    // refusal with the path; anything else the text of the failure.
    HRESULT EntryFailure(const char* what, DWORD error, const std::wstring& relative);

    ULONG referenceCount = 0;  // only the worker thread uses the object
    Setup setup_;
    std::wstring messageError;
    std::wstring password;
    bool passwordGiven = false;  // the dialog answered the password question
    sfx::OverwriteAnswer overwriteAll = sfx::OverwriteAnswer::Yes;  // Yes: ask each time
    UInt32 currentIndex = 0;
    // Holds the file just written when it is one of setup_.holds' entries.
    void HoldWrittenFile() noexcept;

    riviru::win::com_ptr<sfx::engine::HandleOutStream> currentFile;
    // The file being written: its folder's handle, its name there and its
    // path relative to the extraction folder (for the holds).
    HANDLE currentFolder = nullptr;
    std::wstring currentLeaf;
    std::wstring currentEntry;
    // The per-mille value of the last progress message; the engine reports
    // far more often than the value changes, and each message is a thread switch.
    std::uint32_t lastPerMille = ~std::uint32_t{0};
};

#pragma GCC diagnostic pop
