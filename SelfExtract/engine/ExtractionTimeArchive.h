// ExtractionTimeArchive: a 7z archive handler that reports every entry's
// last-write time as the current time in whole seconds. Every extracted entry
// is to carry the time of its extraction rather than the one stored in the
// archive; with this handler the engine writes that time through the handle it
// already holds open, instead of the file being opened once more per entry
// after it was closed (three more file-system round trips per entry).
#pragma once
#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include <cstdint>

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

}  // namespace sfx::engine
