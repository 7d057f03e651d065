// The files a run holds from its start to its end, handed by the application
// to the progress dialog and on to its workers.
#pragma once
#include <cstdint>
#include <memory>

#include "HeldFolder.h"
#include "PackageFile.h"

struct HeldRunFiles {
    // The stub's own file: the stamped values forwarded to the setup.
    const PackageFile* package = nullptr;
    // The file the archive is read from: the package, or the archive /e
    // named; null when that could not be opened (the engine reports it).
    const PackageFile* archive = nullptr;
    // Where the archive begins in that file; 0 when unknown.
    std::uint64_t archiveOffset = 0;
    // A normal run's fresh folder; null in an extract-only run.
    std::shared_ptr<HeldFolder> folder;
};
