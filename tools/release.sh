#!/usr/bin/env bash
# Builds a release from a clean checkout into dist/:
#
#   sfxpack        the native packaging tool: optimised, stripped, without
#                  sanitizers, with Boost linked in (it needs only the C and
#                  C++ runtimes)
#   sfxpack.exe    the same tool for Windows
#   sfxstub.exe    the stub
#   README.md, docs/*.md
#   SHA256SUMS     the checksum of each of them
#
# The same commit gives the same bytes: SOURCE_DATE_EPOCH is the commit's
# time, no PE file carries a build time, and no path of the machine reaches
# a binary. The release tree is made anew in build-release/ each time
# (SFX_RELEASE_BUILD names another); the compiler cache keeps that quick.
#
#   tools/release.sh            refuses a checkout with uncommitted changes
#   SFX_RELEASE_DIRTY=1 tools/release.sh   builds it anyway (not a release)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [[ -n "$(git status --porcelain)" && "${SFX_RELEASE_DIRTY:-0}" != 1 ]]; then
    echo "release.sh: the checkout has uncommitted changes; commit them (or set SFX_RELEASE_DIRTY=1)" >&2
    exit 2
fi

bash "$root/tools/bootstrap.sh"

SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
build="$(realpath -m "${SFX_RELEASE_BUILD:-$root/build-release}")"
dist="$root/dist"
jobs="$(nproc)"

rm -rf "$build" "$dist"
# The dependency cache's path is the machine's: it leaves the binaries too.
deps="${SFX_DEPS_CACHE:-$HOME/.cache/sfxstub-deps}"
cmake -S "$root" -B "$build" -G Ninja -DSFX_RELEASE=ON -DSFX_FUZZ=OFF \
    "-DSFX_RELEASE_PREFIX_MAP=$(realpath -m "$deps")/=deps/" >/dev/null
cmake --build "$build" -j "$jobs" --target sfxpack mingw-configure
cmake --build "$build/mingw" -j "$jobs" --target sfxstub sfxpack

mkdir -p "$dist/docs"
install -m 755 "$build/bin/sfxpack" "$dist/sfxpack"
install -m 644 "$build/mingw/bin/sfxpack.exe" "$build/mingw/bin/sfxstub.exe" "$dist/"
install -m 644 README.md "$dist/"
install -m 644 docs/*.md "$dist/docs/"
# Every file the same time stamp, so that an archive of dist/ is the same too.
find "$dist" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$dist" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs sha256sum > SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$dist/SHA256SUMS"

echo "release of $(git rev-parse --short HEAD) in $dist:"
cat "$dist/SHA256SUMS"
