// How the setup is started: which program the system runs, by its full path,
// with which command line and in which folder, without the shell. An
// elevated process that asks the shell to start a file reads the file
// associations merged from the user's own registry classes, which any
// program of the user can change; starting the program by its path asks
// nobody.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sfx {

// What CreateProcessW gets for the setup.
struct SetupLaunch {
    std::wstring applicationName;  // the full path of the program that runs
    std::wstring commandLine;      // its whole command line, the quoted program first
    std::wstring arguments;        // the command line after the program, for the shell
    std::wstring workingFolder;    // the setup file's folder; empty: the inherited one
};

// The system's "The requested operation requires elevation." (740).
inline constexpr std::uint32_t kElevationRequired = 740;

// setupFile is the file the run starts (a program, or a batch file, which
// runs in the command processor of systemFolder, with no AutoRun commands
// and with its command line kept as it is); params its parameter text. The
// working folder is setupFile's folder, as it was when the shell started it.
SetupLaunch PlanSetupLaunch(std::wstring_view setupFile, std::wstring_view params,
                            std::wstring_view systemFolder);

// Whether a start that CreateProcessW refused with createProcessError goes
// to the shell's elevation prompt: only for a setup whose manifest asks for
// elevation when the stub itself runs unelevated, and only in a run that
// asks questions: the prompt waits for a person, which a run at /q or /qm
// must not (the start then fails with the refusal). An elevated stub never
// asks the shell.
bool ShouldAskShellToElevate(std::uint32_t createProcessError, bool stubElevated,
                             bool runAsksQuestions = true) noexcept;

}  // namespace sfx
