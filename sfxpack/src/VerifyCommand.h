// sfxpack verify: whether the stub would run a finished package. The stub's
// size check, then the checks that build makes: the archive opens, lists and
// decodes through the engine, uses only methods the stub decodes, holds the
// setup program the configuration names, and the configuration's keys and
// the stamped values are sound.
#pragma once
#include <filesystem>
#include <ostream>

namespace sfxpack {

// Writes "PACKAGE: OK, ..." to out, or the problems to err. Returns the exit
// code: 0 when the stub would run the package (warnings allowed unless
// strict), 1 when not.
int VerifyPackage(const std::filesystem::path& package, bool strict, std::ostream& out, std::ostream& err);

}  // namespace sfxpack
