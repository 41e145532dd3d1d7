# orvid_warnings(target): the project's warning set, errors in CI.
function(orvid_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  # GCC 12 at -O3 (the Release build, as for Windows) reports std::string's own inlined copies as
  # overlapping (GCC bug 105329): a warning about the standard library, not about this code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(ORVID_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
