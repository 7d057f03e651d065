/*
 * Keeps one process-wide control-container manager, set by AfxEnableControlContainer and read by
 * AfxGetOccManager; the base manager passes dialog templates through unchanged and clears the
 * replacement afterwards.
 */
#include "framework/OccManager.h"

namespace fw {

namespace {
COccManager* installedManager = nullptr;
}  // namespace

const DLGTEMPLATE* COccManager::PreCreateDialog(DialogCreateInfo*, const DLGTEMPLATE* dialogTemplate) {
    return dialogTemplate;
}

void COccManager::PostCreateDialog(DialogCreateInfo* info) {
    info->replacement.clear();
}

void AfxEnableControlContainer(COccManager* manager) noexcept {
    installedManager = manager;
}

COccManager* AfxGetOccManager() noexcept {
    return installedManager;
}

}  // namespace fw
