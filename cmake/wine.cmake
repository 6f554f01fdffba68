# Windows programs of this build run under Wine in a prefix of the build's own
# (never ~/.wine). build/wine-run sets up the environment and starts a program;
# CMake uses it as the cross-compiling emulator, so ctest runs tests through it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TOVAK_WINE_LOADER /usr/lib/wine/wine64)
  set(TOVAK_WINE_SERVER /usr/lib/wine/wineserver64)
else()
  set(TOVAK_WINE_LOADER /usr/bin/wine)
  set(TOVAK_WINE_SERVER /usr/bin/wineserver)
endif()
set(TOVAK_WINE_ROOT ${CMAKE_BINARY_DIR}/wine)
configure_file(${CMAKE_SOURCE_DIR}/scripts/wine-env.sh.in ${CMAKE_BINARY_DIR}/wine-env.sh @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/scripts/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
