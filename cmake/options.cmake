# Compile options shared by both builds.
option(QX_SANITIZE "Host build: AddressSanitizer + UndefinedBehaviorSanitizer" ON)
option(QX_FUZZ "Host build: libFuzzer targets only (needs clang)" OFF)
option(QX_BENCH "Host build: benchmarks (configure without sanitizers)" OFF)
option(QX_TOOLS "Build the companion tools" ON)

if(WIN32)
  # Handlers are entered from the game's stack, which Windows aligns to 4 bytes only;
  # GCC must not assume the 16 bytes it would otherwise take for granted.
  add_compile_options(-mincoming-stack-boundary=2 -Wall -Wextra)
  # Handlers read the hooked call's stack slots as the method's typed parameters: the same bytes
  # through two types, which strict aliasing would let the optimiser reorder.
  add_compile_options(-fno-strict-aliasing)
  # One self-contained DLL: no libstdc++, libgcc or winpthread DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
else()
  add_compile_options(-Wall -Wextra)
  if(QX_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
  elseif(QX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()
