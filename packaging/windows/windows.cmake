# The station's program on Windows.
#
# orvid_windows_program(<target>): <target> becomes a windowed program (no console window when
# started from the Start menu or Explorer) with the station's icon, version and manifest, and gets
# a twin <target>-console, the same program for the console, written as <name>.com next to
# <name>.exe: a command prompt runs "orvid-figure --set-sign-in" as the .com (it tries .com before
# .exe), which talks to that prompt and is waited for, like any console command.
function(orvid_windows_program target)
  set(ORVID_ICON_FILE ${PROJECT_SOURCE_DIR}/content/mainicon.ico)
  set(ORVID_MANIFEST_FILE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/orvid-figure.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/orvid-figure.rc.in ${rc} @ONLY)

  get_target_property(sources ${target} SOURCES)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  get_target_property(output ${target} OUTPUT_NAME)
  if(NOT output)
    set(output ${target})
  endif()
  add_executable(${target}-console ${sources})
  target_link_libraries(${target}-console PRIVATE ${libraries})
  set_target_properties(${target}-console PROPERTIES OUTPUT_NAME ${output} SUFFIX .com)
  orvid_warnings(${target}-console)

  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  foreach(t ${target} ${target}-console)
    target_sources(${t} PRIVATE ${rc})
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${ORVID_ICON_FILE} ${ORVID_MANIFEST_FILE})
  endforeach()
endfunction()
