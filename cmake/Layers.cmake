# orvid_headers(<target> [<subfolder>]): the headers of the current source folder (or of its
# <subfolder>) become reachable as "<folder>/<name>.h" (e.g. "station/archive/record.h") in
# <target> and in the targets that link it, and nowhere else. Each target gets an include root of
# its own in the build tree that holds nothing but a link to its folder, so a layer that does not
# link another cannot include it.
function(orvid_headers target)
  set(source ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 1)
    set(source ${source}/${ARGV1})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
