# The Linux saddlebag is linked fully statically (the C and C++ runtimes and
# libdivsufsort), so that one binary, the one in the release packages, runs on
# any x86_64 Linux. Tests and sanitizer builds link as usual.
#
# libdivsufsort comes as the target saddlebag_divsufsort: Debian's shared
# library, or for the static link the static build that
# scripts/install-static-divsufsort.sh makes from Debian's source package at
# the same version (Debian ships no static library).
if(WIN32)
    return()
endif()

if(SADDLEBAG_SANITIZE)
    set(saddlebag_static_default OFF)
else()
    set(saddlebag_static_default ON)
endif()
option(SADDLEBAG_STATIC_HOST_TOOLS "Link the Linux saddlebag statically" ${saddlebag_static_default})
set(SADDLEBAG_DIVSUFSORT_STATIC_DIR "/opt/saddlebag-divsufsort" CACHE PATH
    "Where scripts/install-static-divsufsort.sh put the static libdivsufsort")

add_library(saddlebag_divsufsort INTERFACE)
if(SADDLEBAG_STATIC_HOST_TOOLS)
    find_library(SADDLEBAG_DIVSUFSORT_ARCHIVE libdivsufsort.a
                 PATHS ${SADDLEBAG_DIVSUFSORT_STATIC_DIR}/lib NO_DEFAULT_PATH)
    find_path(SADDLEBAG_DIVSUFSORT_STATIC_INCLUDE divsufsort.h
              PATHS ${SADDLEBAG_DIVSUFSORT_STATIC_DIR}/include
              PATH_SUFFIXES ${CMAKE_LIBRARY_ARCHITECTURE} NO_DEFAULT_PATH)
    if(NOT SADDLEBAG_DIVSUFSORT_ARCHIVE OR NOT SADDLEBAG_DIVSUFSORT_STATIC_INCLUDE)
        message(WARNING "No static libdivsufsort in ${SADDLEBAG_DIVSUFSORT_STATIC_DIR} "
                        "(scripts/install-static-divsufsort.sh makes it): saddlebag is linked "
                        "dynamically, and scripts/package.sh refuses it")
        set(SADDLEBAG_STATIC_HOST_TOOLS OFF)
    endif()
endif()
if(SADDLEBAG_STATIC_HOST_TOOLS)
    target_include_directories(saddlebag_divsufsort SYSTEM INTERFACE
                               ${SADDLEBAG_DIVSUFSORT_STATIC_INCLUDE})
    target_link_libraries(saddlebag_divsufsort INTERFACE ${SADDLEBAG_DIVSUFSORT_ARCHIVE})
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(DIVSUFSORT REQUIRED IMPORTED_TARGET libdivsufsort)
    target_link_libraries(saddlebag_divsufsort INTERFACE PkgConfig::DIVSUFSORT)
endif()

# Links `target` statically when the host tools are.
function(saddlebag_link_host_tool target)
    if(SADDLEBAG_STATIC_HOST_TOOLS)
        target_link_options(${target} PRIVATE -static)
    endif()
endfunction()
