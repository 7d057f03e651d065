// ExtractProgressSink: what the extraction callback reports to, and asks of,
// the worker that runs the engine: the total size, the entry being extracted,
// the list of prepared entries, the stop request and the messages to the
// progress dialog. The worker makes one over its own state for each run; the
// callback sees nothing else of the worker. Plain references and inline
// calls: the callback's progress path costs what direct member access would.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/MfcWorkerThread.h"

class ExtractProgressSink {
public:
    // The worker's state the sink refers to; all of it outlives the callback.
    struct Target {
        const riviru::CMfcWorkerThread& worker;
        HWND window;
        const std::wstring& extractDir;
        std::uint64_t& totalSize;
        std::wstring& currentItem;
        std::vector<std::wstring>& extractedEntries;
    };

    explicit ExtractProgressSink(const Target& state) noexcept : target(state) {}

    // The folder the archive is extracted into.
    const std::wstring& ExtractDir() const noexcept { return target.extractDir; }

    // The unpacked size the engine reported; 0 until then.
    std::uint64_t TotalSize() const noexcept { return target.totalSize; }
    void SetTotalSize(std::uint64_t total) noexcept { target.totalSize = total; }

    // The entry being extracted, relative to ExtractDir.
    const std::wstring& CurrentItem() const noexcept { return target.currentItem; }
    void SetCurrentItem(const std::wstring& entry) { target.currentItem = entry; }

    // Records an entry the engine prepared; a folder entry ends with a backslash.
    void AddExtractedEntry(std::wstring entry) { target.extractedEntries.push_back(std::move(entry)); }

    // Whether the dialog asked the run to stop.
    bool StopRequested() const noexcept { return target.worker.IsStopRequested(); }

    // Sends a WM_SFX_ message (SfxMessages.h) to the progress dialog and
    // gives its reply.
    LRESULT SendToDialog(UINT message, WPARAM wParam, LPARAM lParam) const noexcept {
        return ::SendMessageW(target.window, message, wParam, lParam);
    }

private:
    Target target;
};
