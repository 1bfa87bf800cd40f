# The include check reads the source tree itself.
target_compile_definitions(${name} PRIVATE QX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
