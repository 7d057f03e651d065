# Compiles through ccache when it is installed (tools/bootstrap.sh installs
# it), with its cache beside the built dependencies: a fresh clone, a new
# build tree or the mingw sub-build compile only what changed since any
# earlier build on the machine. CCACHE_BASEDIR makes the paths inside this
# tree relative in the cache's keys, so clones in other folders share hits.
option(SFX_CCACHE "Compile through ccache when it is installed" ON)
if(SFX_CCACHE)
    find_program(SFX_CCACHE_PROGRAM ccache)
    find_program(SFX_ENV_PROGRAM env)
    if(SFX_CCACHE_PROGRAM AND SFX_ENV_PROGRAM)
        set(_sfx_launcher "${SFX_ENV_PROGRAM}" "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
            "CCACHE_DIR=${SFX_DEPS_CACHE}/ccache" "${SFX_CCACHE_PROGRAM}")
        set(CMAKE_C_COMPILER_LAUNCHER ${_sfx_launcher})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${_sfx_launcher})
    endif()
endif()
