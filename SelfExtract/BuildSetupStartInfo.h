// The setup worker's start information for the progress dialog, built from
// its settings, the file system and the stub's own command line.
#pragma once
#include <windows.h>

#include <memory>

#include "SetupStartInfo.h"
#include "sfx/SfxSettings.h"

// window receives the worker's notifications; commandLine is the stub's own
// command line (GetCommandLineW when null). With a held folder, a setup
// inside it is looked for and held through the folder's handle (a link on
// the way is passed over as a missing file is), and info.folder is folder.
SetupStartInfo BuildSetupStartInfo(HWND window, const sfx::SfxSettings& settings,
                                   const wchar_t* commandLine = nullptr,
                                   std::shared_ptr<HeldFolder> folder = nullptr);
