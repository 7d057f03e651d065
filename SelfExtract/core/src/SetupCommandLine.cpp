/*
 * Works out what to run once the files are extracted. A relative setup file is looked for in the
 * extract folder first, then in its "product" subfolder. An installer package is run through
 * msiexec. Other programs can be given the values file and the chosen culture. The configured
 * parameters and whatever followed the stub's own program name on its command line are appended
 * last, in that order.
 */
#include "sfx/SetupCommandLine.h"

#include "riviru/io/PathText.h"
#include "riviru/shell/CommandLineText.h"
#include "sfx/ExtractFolder.h"

namespace sfx {
namespace {

bool IsWindowsInstallerPackage(std::wstring_view file) {
    return riviru::HasExtension(file, L".msi") || riviru::HasExtension(file, L".ms_");
}

}  // namespace

// Skips the stub's program name and the one blank after it. For example, "\"C:\a b\x.exe\" /q" has
// its closing mark at 13, so the tail starts at 15 and is "/q". Any further blanks stay in the
// tail.
std::wstring CommandLineTail(std::wstring_view commandLine) {
    if (!commandLine.empty() && commandLine.front() == L'"') {
        // The character after the closing mark is the separating blank.
        const std::size_t closing = commandLine.find(L'"', 1);
        // Also empty when the closing mark is the last character; one blank with nothing after it
        // gives an empty substring.
        if (closing == std::wstring_view::npos || closing + 2 > commandLine.size()) return {};
        return std::wstring(commandLine.substr(closing + 2));
    }
    const std::size_t blank = commandLine.find(L' ');
    if (blank == std::wstring_view::npos) return {};
    return std::wstring(commandLine.substr(blank + 1));
}

SetupCommand BuildSetupCommand(const SfxSettings& settings, const SetupCommandContext& context) {
    SetupCommand command;
    const std::wstring& extractDir = settings.extractDir;
    if (riviru::IsRelativePath(settings.setupFile)) {
        command.file = riviru::JoinPath(extractDir, settings.setupFile);
        // Without an isFile callback, the product subfolder is always the choice.
        if (!context.isFile || !context.isFile(command.file))
            command.file = riviru::JoinPath(riviru::JoinPath(extractDir, L"product"), settings.setupFile);
    } else {
        command.file = settings.setupFile;
    }
    // Keeps the resolved setup path, because an installer package replaces file with msiexec
    // below.
    command.found = command.file;

    // The else-if means that the values file and language arguments never go to msiexec.
    if (IsWindowsInstallerPackage(command.file)) {
        riviru::AppendArgument(command.params, L"/i");
        riviru::AppendArgument(command.params, command.file);
        command.file = riviru::JoinPath(context.systemFolder, L"msiexec.exe");
    } else if (settings.forwardResourceData) {
        if (!settings.callerGivesValuesFile) {
            command.valuesFile = riviru::JoinPath(extractDir, L"SetupValues.dat");
            riviru::AppendArgument(command.params, L"-m");
            riviru::AppendArgument(command.params, command.valuesFile);
        }
        if (settings.multilingual && settings.showLanguageDialog) {
            riviru::AppendArgument(command.params, L"/l");
            riviru::AppendArgument(command.params, settings.culture);
        }
    }

    // Raw text is appended as given, after the generated arguments.
    if (!settings.setupParams.empty()) riviru::AppendRaw(command.params, settings.setupParams);
    const std::wstring tail = CommandLineTail(context.stubCommandLine);
    if (!tail.empty()) riviru::AppendRaw(command.params, tail);
    return command;
}

}  // namespace sfx
