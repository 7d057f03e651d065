// The private window messages that the toolkit's windows post to themselves. The
// library keeps the top block of the application range (WM_APP, 0x8000, to
// 0xBFFF) for itself: WM_APP + 0x3F00 to WM_APP + 0x3FFF. An application,
// a window derived from a library window included, uses WM_APP to
// WM_APP + 0x3EFF and so never meets a message of the library.
#pragma once

namespace toolkit {

// The first and the last message of the library's block (WM_APP + 0x3F00 and
// WM_APP + 0x3FFF); the registered messages begin above it, at 0xC000.
inline constexpr unsigned int kLibraryMessageFirst = 0xBF00;
inline constexpr unsigned int kLibraryMessageLast = 0xBFFF;

// Posted by CBigMessageBox to itself when it is shown for the first time: it
// then flashes in the background if asked to. No parameters.
inline constexpr unsigned int kBigMessageBoxShown = kLibraryMessageFirst;

}  // namespace toolkit
