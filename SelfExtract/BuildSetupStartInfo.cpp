/*
 * Builds the setup worker's start record: sfx::BuildSetupCommand picks the setup file and its
 * parameters, testing each candidate through the isFile callback, which holds a file inside the
 * held extraction folder through the folder's handle. The hold and the folder travel on in the
 * returned record, so the file started later is the one checked here.
 */
#include "BuildSetupStartInfo.h"

#include <memory>
#include <string>
#include <utility>

#include "sfx/RunEnd.h"
#include "sfx/SetupCommandLine.h"

namespace {

bool IsExistingFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    // A result of MAX_PATH or more means the buffer was too small, and 0 means failure; both give
    // an empty folder rather than a cut path.
    return std::wstring(buffer, length < MAX_PATH ? length : 0);
}

}  // namespace

SetupStartInfo BuildSetupStartInfo(HWND window, const sfx::SfxSettings& settings, const wchar_t* commandLine,
                                   std::shared_ptr<HeldFolder> folder) {
    const std::wstring systemFolder = SystemFolder();
    // Without a held folder, candidates are tested by their attributes alone and nothing is held.
    const bool holding = folder && folder->IsHeld();
    auto hold = std::make_shared<HeldSetupFile>();
    sfx::SetupCommandContext context;
    context.stubCommandLine = commandLine != nullptr ? commandLine : ::GetCommandLineW();
    context.systemFolder = systemFolder;
    // Inside the held folder the setup is held from the moment it is picked:
    // what is started later is the file looked at here.
    context.isFile = [&](const std::wstring& path) {
        if (holding && HeldSetupFile::IsInside(*folder, path))
            return hold->Hold(*folder, path) == ERROR_SUCCESS;
        return IsExistingFile(path);
    };
    sfx::SetupCommand command = sfx::BuildSetupCommand(settings, context);

    SetupStartInfo info;
    if (holding && HeldSetupFile::IsInside(*folder, command.found)) {
        // When the callback held nothing, the found setup is held now; a failure is kept in
        // setupHoldError and setupHold stays empty.
        if (!hold->IsHeld()) info.setupHoldError = hold->Hold(*folder, command.found);
        if (hold->IsHeld()) info.setupHold = std::move(hold);
    }
    info.window = window;
    info.extractDir = settings.extractDir;
    info.valuesFile = std::move(command.valuesFile);
    info.setupFile = std::move(command.file);
    info.params = std::move(command.params);
    info.show = settings.setupShow;
    info.waitForAllProcesses = settings.waitForAllProcesses;
    info.mayAskUser = sfx::AsksQuestions(settings.uiLevel);
    // Moved last, because the callback and the checks above still read folder.
    info.folder = std::move(folder);
    return info;
}
