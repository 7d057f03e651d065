#include "sfx/SetupLaunch.h"

#include "riviru/io/PathText.h"
#include "riviru/shell/CommandLineText.h"

namespace sfx {
namespace {

bool IsBatchFile(std::wstring_view file) {
    return riviru::HasExtension(file, L".cmd") || riviru::HasExtension(file, L".bat");
}

// The program path is quoted always, so that a folder with blanks is never
// taken for a shorter program.
std::wstring Quoted(std::wstring_view path) {
    std::wstring quoted = L"\"";
    quoted += path;
    quoted += L'"';
    return quoted;
}

}  // namespace

SetupLaunch PlanSetupLaunch(std::wstring_view setupFile, std::wstring_view params,
                            std::wstring_view systemFolder) {
    SetupLaunch launch;
    if (!riviru::IsRelativePath(setupFile)) launch.workingFolder = riviru::GetFolderPart(setupFile);
    if (IsBatchFile(setupFile)) {
        // cmd /s /c takes away the first and the last quotation mark of the
        // rest and runs what is left as typed: the quoted batch file and its
        // parameters. /d skips the AutoRun commands of the user's registry.
        launch.applicationName = riviru::JoinPath(systemFolder, L"cmd.exe");
        launch.arguments = L"/d /s /c \"" + Quoted(setupFile);
        if (!params.empty()) {
            launch.arguments += L' ';
            launch.arguments += params;
        }
        launch.arguments += L'"';
    } else {
        launch.applicationName = std::wstring(setupFile);
        launch.arguments = std::wstring(params);
    }
    launch.commandLine = Quoted(launch.applicationName);
    if (!launch.arguments.empty()) {
        launch.commandLine += L' ';
        launch.commandLine += launch.arguments;
    }
    return launch;
}

bool ShouldAskShellToElevate(std::uint32_t createProcessError, bool stubElevated,
                             bool runAsksQuestions) noexcept {
    return !stubElevated && runAsksQuestions && createProcessError == kElevationRequired;
}

}  // namespace sfx
