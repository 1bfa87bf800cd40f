# The decoder is checked against Zydis (Debian: libzydis-dev). Without it the check cannot run, and
# a build that silently skipped it would prove nothing: fail the configure instead.
find_path(QX_ZYDIS_INCLUDE_DIR Zydis/Zydis.h)
find_library(QX_ZYDIS_LIBRARY Zydis)
find_library(QX_ZYCORE_LIBRARY Zycore)
if(NOT QX_ZYDIS_INCLUDE_DIR OR NOT QX_ZYDIS_LIBRARY OR NOT QX_ZYCORE_LIBRARY)
  message(FATAL_ERROR "Zydis not found: the instruction decoder's reference test needs it "
                      "(apt-get install libzydis-dev)")
endif()
target_include_directories(${name} PRIVATE ${QX_ZYDIS_INCLUDE_DIR})
target_link_libraries(${name} PRIVATE ${QX_ZYDIS_LIBRARY} ${QX_ZYCORE_LIBRARY})
