// What the progress dialog gives the setup worker: the program to start,
// its parameters and the folder to remove afterwards.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ExtractedFileHolds.h"
#include "HeldFolder.h"
#include "HeldSetupFile.h"
#include "PackageFile.h"

struct SetupStartInfo {
    HWND window = nullptr;    // the progress dialog; receives WM_SFX_HIDE and WM_SFX_SETUP_DONE
    std::wstring extractDir;  // removed with its contents after the setup ended; empty: nothing removed
    std::wstring valuesFile;  // SetupValues.dat to write before the start; empty: no values forwarded
    std::wstring setupFile;   // the program or package that is started
    std::wstring params;      // its complete parameter text
    std::int32_t show = SW_SHOWNORMAL;  // show command for the started program
    // Wait until every process the setup starts has ended, not only the
    // setup's own, before the folder is removed.
    bool waitForAllProcesses = false;
    // The run may ask the user (not at /q or /qm): only then may the start
    // go through the shell's elevation prompt.
    bool mayAskUser = true;
    // The run's held package, whose values are forwarded; null: the running
    // executable's file is read.
    const PackageFile* package = nullptr;
    // The folder the run holds: removed through its handle instead of
    // extractDir's path.
    std::shared_ptr<HeldFolder> folder;
    // The setup file inside the held folder, held from the launch's choice
    // until the setup has ended; null when it lies elsewhere or no folder is
    // held. setupHoldError: why a setup inside the held folder could not be
    // held (the start then fails with it); 0 otherwise.
    std::shared_ptr<HeldSetupFile> setupHold;
    DWORD setupHoldError = 0;
    // What the extraction held of the setup from its writing on; its handles
    // are closed with setupHold.
    std::shared_ptr<ExtractedFileHolds> extractionHolds;
};
