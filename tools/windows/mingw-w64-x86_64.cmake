# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads, which std::thread needs).
#
#   VELUN_WINDOWS_DEPS   prefix of the cross-built static libpng and libjpeg (Debian's JUCE leaves
#                        its bundled copies out); zlib comes from Debian's libz-mingw-w64-dev
#   VELUN_WINE_RUN       wrapper that runs a built .exe under wine, for the build-time tools

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (velunMingw x86_64-w64-mingw32)
set (CMAKE_C_COMPILER ${velunMingw}-gcc-posix)
set (CMAKE_CXX_COMPILER ${velunMingw}-g++-posix)
set (CMAKE_RC_COMPILER ${velunMingw}-windres)

# Try-compiles see the same settings.
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELUN_WINDOWS_DEPS VELUN_WINE_RUN)

set (CMAKE_FIND_ROOT_PATH /usr/${velunMingw} ${VELUN_WINDOWS_DEPS})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake package is the build machine's own, in Debian's multiarch library folder,
# which a Windows target does not search.
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if (NOT JUCE_DIR)
    file (GLOB velunJuceConfigs /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake)
    if (velunJuceConfigs)
        list (GET velunJuceConfigs 0 velunJuceConfig)
        get_filename_component (JUCE_DIR "${velunJuceConfig}" DIRECTORY)
    endif()
endif()

# The framework's unity files exceed the COFF section limit.
set (CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj")
set (CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")

if (VELUN_WINDOWS_DEPS)
    string (APPEND CMAKE_C_FLAGS_INIT " -isystem ${VELUN_WINDOWS_DEPS}/include")
    string (APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${VELUN_WINDOWS_DEPS}/include")
    set (velunImageLibraries "-L${VELUN_WINDOWS_DEPS}/lib -lpng16 -ljpeg -lz")
endif()

# The framework links no image libraries on Windows, so every target gets them, before CMake's
# usual Windows libraries. The runtime of the compiler (libgcc, libstdc++, winpthread) is linked
# in, so a module needs only Windows' own DLLs.
set (velunWindowsLibraries "-lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32")
set (CMAKE_C_STANDARD_LIBRARIES "${velunImageLibraries} ${velunWindowsLibraries}")
set (CMAKE_CXX_STANDARD_LIBRARIES "${velunImageLibraries} ${velunWindowsLibraries}")
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if (VELUN_WINE_RUN)
    set (CMAKE_CROSSCOMPILING_EMULATOR "${VELUN_WINE_RUN}")
endif()
