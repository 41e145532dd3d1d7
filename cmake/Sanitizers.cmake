# The sanitizer builds of scripts/test.sh, each in a build folder of its own:
#   ORVID_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)
#   ORVID_TSAN      ThreadSanitizer (build-tsan/), with the suppressions of tests/tsan.supp
# Any finding ends the program with an error. Both build at -O1 with line tables only, so that
# the builds and the runs stay short.
option(ORVID_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ORVID_TSAN "Build with ThreadSanitizer" OFF)
if(ORVID_SANITIZE AND ORVID_TSAN)
  message(FATAL_ERROR "ORVID_SANITIZE and ORVID_TSAN cannot be combined: use two build folders")
endif()
if(ORVID_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # What every program of this build gets: the leaks of the system's libraries not to report.
  add_library(orvid_sanitizer_runtime OBJECT ${CMAKE_CURRENT_LIST_DIR}/tsan/lsan_suppressions.cpp)
endif()
if(ORVID_TSAN)
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
  # What every program of this build gets: child processes started so that the sanitizer sees
  # them, its options and the suppressions (cmake/tsan/tsan_runtime.cpp).
  add_library(orvid_sanitizer_runtime OBJECT ${CMAKE_CURRENT_LIST_DIR}/tsan/tsan_runtime.cpp)
  target_compile_definitions(orvid_sanitizer_runtime PRIVATE
    ORVID_TSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  target_link_libraries(orvid_sanitizer_runtime PUBLIC ${CMAKE_DL_LIBS})
endif()
if(ORVID_SANITIZE OR ORVID_TSAN)
  # Later on the command line than the build type's -O2 -g, so they win. Line tables are enough
  # for the reports' file:line, and build a third faster than full debugging information.
  add_compile_options(-O1 -g1 -fno-omit-frame-pointer)
  # GCC 12's flow analysis sees the sanitizers' own checks and reports uninitialized values that
  # are not there (member-function pointers captured by lambdas); the normal build keeps the warning.
  add_compile_options(-Wno-maybe-uninitialized)
endif()

# orvid_sanitizer_programs(<folder>...): every program built in the folders gets the runtime of
# the sanitizer build (above). Called once all of them are defined.
function(orvid_sanitizer_programs)
  if(NOT ORVID_SANITIZE AND NOT ORVID_TSAN)
    return()
  endif()
  foreach(folder IN LISTS ARGN)
    orvid_targets_under(${PROJECT_SOURCE_DIR}/${folder} targets)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE orvid_sanitizer_runtime)
      endif()
    endforeach()
  endforeach()
endfunction()
