#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test sfxstub, and
# builds the mingw dependencies (Boost, unpacked 7-Zip sources) into a cache
# outside the repository. Every step is skipped when its result is present.
set -euo pipefail

CACHE="${SFX_DEPS_CACHE:-$HOME/.cache/sfxstub-deps}"
BOOST_VERSION=1.81
# The prefix names the build settings too, so a change of them builds anew.
BOOST_PREFIX="$CACHE/boost-$BOOST_VERSION-mingw32-win7-os"
# The build's path of the 7-Zip sources: a link to the folder they were
# unpacked into, which is named with the source package's full Debian version
# (see build_7zip_sources).
SEVENZIP_DIR="$CACHE/7zip-26"
# The C++ runtime the Windows programs link: the compiler's own libstdc++,
# rebuilt from its source for size (see build_libstdcxx).
LIBSTDCXX_PREFIX="$CACHE/libstdcxx-12-mingw32-os-terse"
JOBS="$(nproc)"

log() { printf '[bootstrap] %s\n' "$*" >&2; }

need_packages=()
pkg_missing() { ! dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

install_packages() {
    local pkgs=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 cmake ninja-build ccache
        bison googletest xvfb xdotool imagemagick msitools wixl 7zip osslsigncode openssl locales
        clang libclang-rt-14-dev clang-format-14 python3 dpkg-dev xz-utils zstd
        libboost1.81-dev libboost-log1.81-dev libboost-regex1.81-dev libboost-filesystem1.81-dev
        libboost-iostreams1.81-dev libboost-system1.81-dev libboost-thread1.81-dev
        wine wine32:i386 wine64)
    for p in "${pkgs[@]}"; do pkg_missing "$p" && need_packages+=("$p"); done
    local src=/etc/apt/sources.list.d/sfxstub-deb-src.sources
    local need_update=0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386; need_update=1
    fi
    if [ ! -f "$src" ]; then
        cat > "$src" <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
        need_update=1
    fi
    if [ "${#need_packages[@]}" -gt 0 ] || [ "$need_update" = 1 ]; then
        log "apt-get update"
        apt-get update -qq
    fi
    if [ "${#need_packages[@]}" -gt 0 ]; then
        log "installing ${need_packages[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need_packages[@]}" >/dev/null
    fi
}

fetch_source() { # name destdir
    local name="$1" dest="$2"
    local work="$CACHE/src-$name"
    if [ -z "$(ls -d "$work"/*/ 2>/dev/null)" ]; then
        mkdir -p "$work"
        log "downloading source package $name"
        (cd "$work" && apt-get source -qq --download-only "$name" >/dev/null 2>&1 \
            || { apt-get update -qq && apt-get source -qq --download-only "$name" >/dev/null; })
        (cd "$work" && dpkg-source --no-check -x ./*.dsc unpacked >/dev/null 2>&1)
    fi
}

# The end-to-end tests run the stub under other user locales; Wine takes the
# locale from the process environment, which needs the locale generated.
generate_locales() {
    local wanted=(de_AT.UTF-8 de_DE.UTF-8 en_US.UTF-8 fr_FR.UTF-8 ja_JP.UTF-8) missing=0 l
    for l in "${wanted[@]}"; do
        locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing=1
    done
    [ "$missing" = 0 ] && return
    for l in "${wanted[@]}"; do
        grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" >> /etc/locale.gen
    done
    log "generating locales ${wanted[*]}"
    locale-gen >/dev/null
}

# The version of the 7zip source package that apt-get source fetches, as its
# .dsc file is named (no epoch); empty when apt knows no source package.
sevenzip_archive_version() {
    local uris
    uris="$(apt-get source --print-uris -qq 7zip 2>/dev/null || true)"
    sed -n "s/^'[^']*' 7zip_\(.*\)\.dsc .*/\1/p" <<<"$uris" | sed -n 1p
}

# The engine's sources: the 7zip source package unpacked into
# $CACHE/7zip-VERSION, VERSION being the package's full Debian version
# (7zip-22.01+really26.01+dfsg-0+deb12u1), and $SEVENZIP_DIR a link to that
# folder. An update of the package in the archive is unpacked into a folder
# of its own and the link moves, so the files under a folder never change;
# the moved-to files get the current time, so that a build tree rebuilds
# from them. The package must be 7-Zip 26, which the link's name promises.
build_7zip_sources() {
    local work="$CACHE/src-7zip" handler="CPP/7zip/Archive/7z/7zHandler.cpp"
    local version current="" dir upstream unpacked=0
    version="$(sevenzip_archive_version)"
    [ -L "$SEVENZIP_DIR" ] && current="$(readlink "$SEVENZIP_DIR")" && current="${current#7zip-}"
    if [ -n "$current" ] && [ -f "$SEVENZIP_DIR/$handler" ] && { [ -z "$version" ] || [ "$current" = "$version" ]; }; then
        return
    fi
    mkdir -p "$work"
    if [ -z "$version" ] || [ ! -f "$work/7zip_$version.dsc" ]; then
        log "downloading source package 7zip${version:+ $version}"
        if ! (cd "$work" && apt-get source -qq --download-only 7zip >/dev/null 2>&1); then
            apt-get update -qq
            (cd "$work" && apt-get source -qq --download-only 7zip >/dev/null)
        fi
        version="$(sevenzip_archive_version)"  # the lists may have been updated
        if [ -z "$version" ] || [ ! -f "$work/7zip_$version.dsc" ]; then
            log "the 7zip source package ${version:-(unknown version)} was not downloaded"; exit 1
        fi
    fi
    upstream="${version%-*}" && upstream="${upstream##*really}"
    case "$upstream" in
        26.*) ;;
        *) log "the archive's 7zip source package is $version, not 7-Zip 26: the engine would change"; exit 1 ;;
    esac
    dir="$CACHE/7zip-$version"
    if [ ! -f "$dir/.complete" ]; then
        rm -rf "$dir" "$dir.unpacking"
        # A cache of the earlier layout: the folder itself where the link is
        # now, copied from the one package in src-7zip. Kept when it is that
        # package's unpacked sources.
        if [ -d "$SEVENZIP_DIR" ] && [ ! -L "$SEVENZIP_DIR" ] && [ -d "$work/unpacked" ] \
            && [ "$(ls "$work"/*.dsc 2>/dev/null)" = "$work/7zip_$version.dsc" ] \
            && diff -rq "$SEVENZIP_DIR" "$work/unpacked" >/dev/null 2>&1; then
            mv "$SEVENZIP_DIR" "$dir.unpacking"
            rm -rf "$work/unpacked"
        else
            dpkg-source --no-check --no-copy -x "$work/7zip_$version.dsc" "$dir.unpacking" >/dev/null 2>&1 \
                || { log "unpacking $work/7zip_$version.dsc failed"; exit 1; }
            unpacked=1
        fi
        touch "$dir.unpacking/.complete"
        mv "$dir.unpacking" "$dir"
    fi
    [ -f "$dir/$handler" ] || { log "no 7-Zip sources in $dir"; exit 1; }
    # Files a build tree may have compiled in another version: freshly
    # unpacked ones (their times are the archive's), or those of a folder the
    # link did not lead to.
    if [ "$unpacked" = 1 ] || [ -L "$SEVENZIP_DIR" ] || [ -e "$SEVENZIP_DIR" ]; then
        find "$dir" -type f -exec touch {} +
    fi
    rm -rf "$SEVENZIP_DIR" "$SEVENZIP_DIR.new"
    ln -s "7zip-$version" "$SEVENZIP_DIR.new"
    mv -T "$SEVENZIP_DIR.new" "$SEVENZIP_DIR"
    log "7-Zip sources $version at $dir (linked from $SEVENZIP_DIR)"
}

# The compiler's libstdc++ built again with two of the library's own options:
# -Os, and --disable-libstdcxx-verbose (the terminate handler does not print
# the exception's type). Everything else stays as the compiler package built
# it, so the compiler's own headers go with it: the source is the gcc-12
# package that the compiler package names as its source (the archive's
# current one should that be gone), configured as GCC's in-tree build does,
# and the configuration header is compared with the compiler's below. The
# Debian patches the cross compiler carries change only comments and CUDA
# guards in headers, so none is applied.
build_libstdcxx() {
    local version work="$CACHE/src-gcc12" src build
    version="$(dpkg-query -W -f='${Built-Using}' gcc-mingw-w64-i686-posix-runtime \
        | sed -n 's/.*gcc-12 (= \([^)]*\)).*/\1/p')"
    [ -n "$version" ] || { log "cannot tell which gcc-12 source the compiler was built from"; exit 1; }
    # Built for this compiler already (an updated compiler gets a new build).
    [ "$(cat "$LIBSTDCXX_PREFIX/.complete" 2>/dev/null)" = "$version" ] && return
    src="$work/gcc-12.2.0"
    if [ ! -f "$work/.unpacked-$version" ]; then
        rm -rf "$work" && mkdir -p "$work"
        log "downloading gcc-12-source $version"
        (cd "$work" && apt-get download -qq "gcc-12-source=$version" >/dev/null 2>&1 \
            || { apt-get update -qq && apt-get download -qq "gcc-12-source=$version" >/dev/null 2>&1; } \
            || { log "gcc-12-source $version is gone from the archive; taking the current one" \
                 && apt-get download -qq gcc-12-source >/dev/null; })
        dpkg-deb --fsys-tarfile "$work"/gcc-12-source_*.deb \
            | tar -x -C "$work" ./usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz
        tar -xf "$work/usr/src/gcc-12/gcc-12.2.0-dfsg.tar.xz" -C "$work" \
            gcc-12.2.0/libstdc++-v3 gcc-12.2.0/libgcc gcc-12.2.0/libiberty gcc-12.2.0/include \
            gcc-12.2.0/config gcc-12.2.0/config.sub gcc-12.2.0/config.guess gcc-12.2.0/install-sh \
            gcc-12.2.0/ltmain.sh gcc-12.2.0/missing gcc-12.2.0/mkinstalldirs gcc-12.2.0/config-ml.in \
            gcc-12.2.0/libtool.m4 gcc-12.2.0/ltoptions.m4 gcc-12.2.0/ltsugar.m4 gcc-12.2.0/ltversion.m4 \
            gcc-12.2.0/lt~obsolete.m4 gcc-12.2.0/compile gcc-12.2.0/depcomp gcc-12.2.0/gcc/BASE-VER \
            gcc-12.2.0/gcc/DATESTAMP gcc-12.2.0/libbacktrace/filetype.awk
        rm -rf "$work/usr" "$work"/gcc-12-source_*.deb
        touch "$work/.unpacked-$version"
    fi
    # libstdc++ finds the thread model's header where libgcc's build puts it.
    build="$work/build"
    rm -rf "$build" && mkdir -p "$build/libgcc" "$build/libstdc++-v3"
    cp "$src/libgcc/gthr-posix.h" "$build/libgcc/gthr-default.h"
    log "building libstdc++ for i686 mingw (a minute or two)"
    if ! (cd "$build/libstdc++-v3" && "$src/libstdc++-v3/configure" \
        --build=x86_64-linux-gnu --host=i686-w64-mingw32 --target=i686-w64-mingw32 \
        --prefix="$LIBSTDCXX_PREFIX" CC=i686-w64-mingw32-gcc-posix \
        CXX="i686-w64-mingw32-g++-posix -nostdinc++" AR=i686-w64-mingw32-ar RANLIB=i686-w64-mingw32-ranlib \
        CFLAGS=-Os CXXFLAGS=-Os --enable-shared --enable-static --disable-multilib \
        --enable-libstdcxx-time=yes --enable-fully-dynamic-string --enable-libstdcxx-filesystem-ts=yes \
        --disable-libstdcxx-pch --disable-nls --disable-libstdcxx-verbose \
        && make -j"$JOBS" && make install) >"$build/build.log" 2>&1; then
        tail -n 30 "$build/build.log" >&2
        log "building libstdc++ failed (log: $build/build.log)"; exit 1
    fi
    # Objects compiled with the compiler's headers link this library, so the
    # configuration header must say what the compiler's says (but verbosity).
    local ours="$LIBSTDCXX_PREFIX/include/c++/12.2.0/i686-w64-mingw32/bits/c++config.h"
    local theirs unexpected
    theirs="$(i686-w64-mingw32-g++-posix -print-file-name=include/c++/i686-w64-mingw32/bits/c++config.h)"
    unexpected="$({ diff "$theirs" "$ours" || true; } | grep '^[<>]' | grep -v -E '_GLIBCXX_VERBOSE(_ASSERT)?( |$)' || true)"
    if [ -n "$unexpected" ]; then
        printf '%s\n' "$unexpected" >&2
        log "libstdc++ was configured differently from the compiler's (above)"; exit 1
    fi
    echo "$version" > "$LIBSTDCXX_PREFIX/.complete"
    rm -rf "$build"
    log "libstdc++ installed at $LIBSTDCXX_PREFIX"
}

build_boost() {
    [ -f "$BOOST_PREFIX/.complete" ] && return
    fetch_source boost1.81 "$BOOST_PREFIX"
    local srcdir="$CACHE/src-boost1.81/unpacked"
    local engine="$srcdir/tools/build/src/engine"
    if [ ! -f "$engine/jamgram.cpp" ]; then
        (cd "$engine" && bison -y -d -o jamgram.cpp jamgram.y)
    fi
    if [ ! -x "$srcdir/b2" ]; then
        log "bootstrapping b2"
        (cd "$srcdir" && ./bootstrap.sh >/dev/null)
    fi
    echo 'using gcc : mingw : i686-w64-mingw32-g++-posix ;' > "$CACHE/boost-user-config.jam"
    log "building Boost for i686 mingw (a few minutes)"
    (cd "$srcdir" && ./b2 -q -d0 --user-config="$CACHE/boost-user-config.jam" \
        --build-dir="$CACHE/boost-build" --prefix="$BOOST_PREFIX" \
        toolset=gcc-mingw target-os=windows address-model=32 architecture=x86 \
        threadapi=win32 link=static runtime-link=static variant=release threading=multi \
        cxxflags="-ffunction-sections -fdata-sections -Os" \
        define=_WIN32_WINNT=0x0601 define=BOOST_USE_WINAPI_VERSION=0x0601 \
        --with-log --with-filesystem --with-regex --with-iostreams --with-system \
        --with-exception --with-thread -sNO_BZIP2=1 -sNO_ZLIB=1 -sNO_LZMA=1 -sNO_ZSTD=1 \
        -j"$JOBS" install >/dev/null)
    touch "$BOOST_PREFIX/.complete"
    log "Boost installed at $BOOST_PREFIX"
}

main() {
    mkdir -p "$CACHE"
    if [ "$(id -u)" = 0 ]; then install_packages; generate_locales; fi
    build_7zip_sources
    build_libstdcxx
    build_boost
    echo "SFX_LIBSTDCXX_ROOT=$LIBSTDCXX_PREFIX"
    echo "SFX_BOOST_ROOT=$BOOST_PREFIX"
    echo "SFX_7ZIP_ROOT=$SEVENZIP_DIR"
}
main "$@"
