# The Wine environments the Windows tests run on. Each test owns a desktop
# while it runs, so the tests of one environment run one after another; with
# SFX_DESKTOPS environments (build/wine, build/wine-1, ...) CTest runs that
# many at once, handing each test one as its resource "desktops". Most of a
# Wine test's time is spent waiting for windows and processes, so two
# environments keep two cores busy.
set(SFX_DESKTOPS 2 CACHE STRING "How many Wine environments the Windows tests run on at once")
if(NOT SFX_DESKTOPS GREATER_EQUAL 1)
    message(FATAL_ERROR "SFX_DESKTOPS must be 1 or more")
endif()
set(SFX_WINE_DIR "${CMAKE_BINARY_DIR}/wine" CACHE INTERNAL "")
set(SFX_WINE_DIRS "")
set(_sfx_desktops "")
math(EXPR _sfx_last "${SFX_DESKTOPS} - 1")
foreach(id RANGE ${_sfx_last})
    if(id EQUAL 0)
        list(APPEND SFX_WINE_DIRS "${SFX_WINE_DIR}")
    else()
        list(APPEND SFX_WINE_DIRS "${SFX_WINE_DIR}-${id}")
    endif()
    list(APPEND _sfx_desktops "{\"id\": \"${id}\", \"slots\": 1}")
endforeach()
list(JOIN _sfx_desktops ", " _sfx_desktops)
file(WRITE "${CMAKE_BINARY_DIR}/desktops.json"
    "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"desktops\": [${_sfx_desktops}]}]}\n")
# ctest reads the resources from the build tree without being told.
set(CTEST_RESOURCE_SPEC_FILE "${CMAKE_BINARY_DIR}/desktops.json")
# Runs a command on the test's desktop (tools/on-desktop.sh): SFX_WINE_DIR and
# SFX_SMALL_FS name the test's environment in the command's environment.
set(SFX_ON_DESKTOP "${CMAKE_SOURCE_DIR}/tools/on-desktop.sh" "${SFX_WINE_DIR}")
