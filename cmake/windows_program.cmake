# What the three Windows programs share: the GUI subsystem with a wide entry
# point, one output folder, and the icon, manifest and version resources.
# setup.rc names the uninstaller and the intermediary by path, which is why the
# output folder is fixed rather than left to the generator.
# Each program's folder includes this file, since variables are per directory.

set(TOVAK_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)
set(TOVAK_RESOURCE_DIR ${PROJECT_SOURCE_DIR}/resources)
configure_file(${TOVAK_RESOURCE_DIR}/version.h.in ${CMAKE_BINARY_DIR}/resources/tovak_version.h @ONLY)

# tovak_add_program(<target> RC <script> SOURCES <file>...)
function(tovak_add_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RC" "SOURCES")
  add_executable(${target} WIN32 ${arg_SOURCES} ${arg_RC})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TOVAK_PROGRAM_DIR})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-municode>)
  target_link_options(${target} PRIVATE -municode)
  target_include_directories(${target} PRIVATE ${TOVAK_RESOURCE_DIR} ${CMAKE_BINARY_DIR}/resources)
  # windres reports no dependencies, so a changed icon or manifest would not
  # rebuild the script on its own.
  file(GLOB pictures ${TOVAK_RESOURCE_DIR}/pictures/*)
  set_property(SOURCE ${arg_RC} APPEND PROPERTY OBJECT_DEPENDS
    ${pictures}
    ${TOVAK_RESOURCE_DIR}/setup_pictures.rc
    ${TOVAK_RESOURCE_DIR}/tovak.ico
    ${TOVAK_RESOURCE_DIR}/tovak.manifest
    ${TOVAK_RESOURCE_DIR}/version_info.rc
    ${TOVAK_RESOURCE_DIR}/resource_ids.h
    ${CMAKE_BINARY_DIR}/resources/tovak_version.h)
endfunction()
