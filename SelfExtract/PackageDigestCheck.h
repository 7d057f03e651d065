// Checks the held package file against the digest stamped into the running
// program's image. The stamp is read from the loaded module, never from the
// file: the module is what the system started (and, for a signed package,
// what its signature check saw), while the file's name may meanwhile lead to
// another file.
#pragma once
#include <windows.h>

#include "PackageFile.h"
#include "riviru/errors/HResult.h"
#include "sfx/PackageDigest.h"

struct PackageDigestCheck {
    enum class Verdict {
        NotStamped,  // no stamp in the image: the package was made without one
        Matches,
        Differs,
        Unfit,  // the stamp's covered bytes cannot lie in this file (cut, grown or a broken stamp)
        ReadFailed,
    };
    Verdict verdict = Verdict::NotStamped;
    sfx::ByteRange coverage;
    riviru::HResult readError = riviru::kOk;
};

// image is the loaded module whose stamp counts; package the held file.
PackageDigestCheck CheckPackageDigest(HMODULE image, const PackageFile& package);
