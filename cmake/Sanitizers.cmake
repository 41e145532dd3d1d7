# ORVID_SANITIZE: everything built with AddressSanitizer and UndefinedBehaviorSanitizer, for the
# second build folder of scripts/test.sh. Any finding ends the program with an error.
option(ORVID_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ORVID_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
