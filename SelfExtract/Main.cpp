#include <windows.h>

#include "App.h"
#include "riviru/win/SystemLibrary.h"

// The one application object of the process.
CApp theApp;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The package is held before anything else happens, so that the file
    // the run reads is the one that was started.
    theApp.OpenPackage();
    // Before anything can load a DLL by name.
    riviru::win::RestrictDllSearchToSystemFolder();
    try {
        return theApp.Run(instance);
    } catch (...) {
        // The last barrier: logged, and the run ends with a code of the
        // documented table instead of the runtime's abort.
        theApp.AbortRun(L"the program's main function");
        return theApp.GetAbortExitCode();
    }
}
