# Settings of the Windows build, cross-compiled with mingw-w64 (toolchains/mingw-w64-x86_64.cmake).
# Debian's JUCE leaves zlib, libpng and libjpeg to the system, so the Windows build takes static
# builds of Debian's own sources from scripts/windows-deps.sh (QO_WINDOWS_DEPS, the prefix it
# prints). Every program links the C and C++ run-times and winpthread statically: the module
# and the tools need no DLL besides Windows' own.
if(NOT WIN32)
    return()
endif()

set(QO_WINDOWS_DEPS "" CACHE PATH "Prefix of the Windows codec libraries (scripts/windows-deps.sh)")
if(NOT EXISTS "${QO_WINDOWS_DEPS}/lib/libpng16.a")
    message(FATAL_ERROR "Set QO_WINDOWS_DEPS to the prefix that scripts/windows-deps.sh prints")
endif()

# Debian's JUCE package is Linux's, but its CMake support and modules are sources for any target;
# the cross search would look for it under the mingw root only.
if(NOT JUCE_DIR)
    file(GLOB QO_JUCE_CONFIG /usr/lib/*-linux-gnu/cmake/JUCE-*/JUCEConfig.cmake)
    if(QO_JUCE_CONFIG)
        list(GET QO_JUCE_CONFIG 0 QO_JUCE_CONFIG)
        get_filename_component(JUCE_DIR "${QO_JUCE_CONFIG}" DIRECTORY)
        set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "Debian's JUCE CMake package")
    endif()
endif()

# The codec target that the Linux build takes from pkg-config (Juce.cmake), made of the static
# libraries by name, so that no import library of a DLL can slip in.
add_library(PkgConfig::QO_CODECS INTERFACE IMPORTED)
set_target_properties(PkgConfig::QO_CODECS PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${QO_WINDOWS_DEPS}/include"
    INTERFACE_LINK_LIBRARIES
        "${QO_WINDOWS_DEPS}/lib/libpng16.a;${QO_WINDOWS_DEPS}/lib/libjpeg.a;${QO_WINDOWS_DEPS}/lib/libz.a")
# Debian's juce_core links a bare "z".
link_directories("${QO_WINDOWS_DEPS}/lib")

add_link_options(-static -static-libgcc -static-libstdc++)
