# qx_shipped_binary(TARGET DESCRIPTION): a file that goes into the release archive. It carries the
# version resource (cmake/version.cmake) and is stripped: the debug sections would be most of
# the file. The symbols stay beside the build in FILE.debug, which the stripped file names (a
# debug link), so a debugger finds them. Windows build only.
if(WIN32)
  enable_language(RC)
  find_program(QX_OBJCOPY NAMES i686-w64-mingw32-objcopy REQUIRED)
endif()

function(qx_shipped_binary target description)
  if(NOT WIN32)
    return()
  endif()
  qx_version_resource(${target} "${description}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${QX_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${QX_OBJCOPY} --strip-debug --strip-unneeded --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
