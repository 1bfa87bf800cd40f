# The release's version lives in one place, the file VERSION at the top of the tree. Every
# binary's version resource, the tools' --version and the release archive's name come from it.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../VERSION QX_VERSION LIMIT_COUNT 1)
if(NOT QX_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION must hold MAJOR.MINOR.PATCH, not \"${QX_VERSION}\"")
endif()
set(QX_VERSION_NUMBERS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")

# qx_version_resource(TARGET DESCRIPTION): the version resource Windows shows in the file's
# properties (product, version, description). Nothing on the host build.
function(qx_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(type STREQUAL SHARED_LIBRARY)
    set(QX_FILE_TYPE 0x2)  # a DLL
    set(QX_ORIGINAL_FILENAME ${name}.dll)
  else()
    set(QX_FILE_TYPE 0x1)  # a program
    set(QX_ORIGINAL_FILENAME ${name}.exe)
  endif()
  set(QX_FILE_DESCRIPTION "${description}")
  set(QX_INTERNAL_NAME ${name})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_resource.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()
