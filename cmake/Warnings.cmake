# orvid_warnings(target): the project's warning set, errors in CI.
function(orvid_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(ORVID_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
