# qxloc.dll: exports nothing. Without --exclude-all-symbols, ld would export every global of a
# DLL that marks nothing dllexport. DllMain comes from qxwin (the C runtime's DLL entry pulls it).
add_library(qxloc SHARED)
target_link_libraries(qxloc PRIVATE qxwin)
target_link_options(qxloc PRIVATE -Wl,--exclude-all-symbols)
set_target_properties(qxloc PROPERTIES
  LINKER_LANGUAGE CXX
  PREFIX ""
  OUTPUT_NAME qxloc
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

qx_shipped_binary(qxloc "qxloc Chinese localisation module")
