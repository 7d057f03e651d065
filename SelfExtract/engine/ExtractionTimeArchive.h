// ExtractionTimeArchive: a 7z archive handler that reports every entry's
// last-write time as the current time in whole seconds. Every extracted entry
// is to carry the time of its extraction rather than the one stored in the
// archive; with this handler the engine writes that time through the handle it
// already holds open, instead of the file being opened once more per entry
// after it was closed (three more file-system round trips per entry).
//
// While ScopedExtractionHooks are installed on a thread, the handlers made
// there also read the archive from the caller's stream instead of the one the
// engine opened by path, and hand their extraction callback through a
// GuardedExtractCallback with the caller's entry check.
#pragma once
#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include <cstdint>

#include "engine/GuardedExtractCallback.h"

namespace sfx::engine {

// Makes the registry's 7z format create this handler around its own. Other
// registries are unaffected. No effect when the registry has no 7z format.
void StampEntriesWithExtractionTime(CCodecs& codecs) noexcept;

// The current UTC time in 100-nanosecond units since 1601, truncated to whole
// seconds.
std::uint64_t CurrentTimeInWholeSeconds() noexcept;

// The last time a handler of this kind handed out on the calling thread (the
// engine asks for an entry's times on the thread that extracts it, before it
// writes the entry); 0 when none has yet.
std::uint64_t LastHandedOutEntryTime() noexcept;

// What the handlers made on a thread apply while the object lives there. The
// stream and the check must outlive it.
class ScopedExtractionHooks {
public:
    // archiveStream: read instead of the stream the engine opened (null: the
    // engine's own); check: asked before each entry is created (may be empty).
    ScopedExtractionHooks(IInStream* archiveStream, EntryCheck check) noexcept;
    ~ScopedExtractionHooks();
    ScopedExtractionHooks(const ScopedExtractionHooks&) = delete;
    ScopedExtractionHooks& operator=(const ScopedExtractionHooks&) = delete;

    IInStream* ArchiveStream() const noexcept { return archiveStream_; }
    const EntryCheck& Check() const noexcept { return check_; }

private:
    IInStream* archiveStream_;
    EntryCheck check_;
    ScopedExtractionHooks* previous_;
};

}  // namespace sfx::engine
