# One warning set for every target of ours. Warnings become errors only when asked for
# (VOR_WERROR, which scripts/test turns on), so that a packager's or a newer compiler's build
# is never stopped by a warning the project has not seen yet.
option(VOR_WERROR "Treat compiler warnings as errors (scripts/test turns it on)" OFF)

# GCC 12's flow-based bounds and initialisation warnings misfire on std::vector/std::copy at -O2 and above (they
# report offsets the code cannot reach), so they stay warnings there instead of errors.
function(vor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
  if(VOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=restrict
        -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=maybe-uninitialized)
    endif()
  endif()
endfunction()
