# One warning set for every target of ours; -Werror keeps the tree clean.
# GCC 12's flow-based bounds and initialisation warnings misfire on std::vector/std::copy at -O2 and above (they
# report offsets the code cannot reach), so they stay warnings there instead of errors.
function(vor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=restrict
      -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=maybe-uninitialized)
  endif()
endfunction()
