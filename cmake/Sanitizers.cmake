# ORVID_SANITIZE: everything built with AddressSanitizer and UndefinedBehaviorSanitizer, for the
# second build folder of scripts/test.sh. Any finding ends the program with an error.
option(ORVID_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ORVID_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # GCC 12's flow analysis sees the sanitizers' own checks and reports uninitialized values that
  # are not there (member-function pointers captured by lambdas); the normal build keeps the warning.
  add_compile_options(-Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
