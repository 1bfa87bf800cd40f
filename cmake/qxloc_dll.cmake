# qxloc.dll: exports nothing. Without --exclude-all-symbols, ld would export every global of a
# DLL that marks nothing dllexport. DllMain comes from qxwin (the C runtime's DLL entry pulls it).
enable_language(RC)
add_library(qxloc SHARED ${CMAKE_CURRENT_SOURCE_DIR}/src/startup/qxloc.rc)
target_link_libraries(qxloc PRIVATE qxwin)
target_link_options(qxloc PRIVATE -Wl,--exclude-all-symbols)
set_target_properties(qxloc PROPERTIES
  LINKER_LANGUAGE CXX
  PREFIX ""
  OUTPUT_NAME qxloc
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Shipped stripped: the debug sections would be most of the file. The symbols stay beside the build
# in qxloc.dll.debug, which the stripped DLL names (a debug link), so a debugger finds them.
find_program(QX_OBJCOPY NAMES i686-w64-mingw32-objcopy REQUIRED)
add_custom_command(TARGET qxloc POST_BUILD
  COMMAND ${QX_OBJCOPY} --only-keep-debug $<TARGET_FILE:qxloc> $<TARGET_FILE:qxloc>.debug
  COMMAND ${QX_OBJCOPY} --strip-debug --strip-unneeded --add-gnu-debuglink=$<TARGET_FILE:qxloc>.debug
          $<TARGET_FILE:qxloc>
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  VERBATIM)
