# The rooms of the system: one folder, one library, and the rooms it may use.
#
#   room(NAME [PROGRAM] [USES room ...] [LINKS library ...])
#
# builds the folder NAME into a static library (an interface library when the
# folder has headers only) that links the rooms of USES and the outside
# libraries of LINKS. A PROGRAM room also builds the program NAME from its
# main.cpp; its library is then NAME_room. Every source file of the folder is part of it; a new
# file needs no edit here. Before the library is compiled, the build checks
# that the folder's files include headers of NAME and of USES only, so a
# forbidden include fails the build with the file, the line and the room, even
# when it would compile and link. The rooms and their arrows are drawn in
# CONVENTIONS.md; ROOMS_ALL must name every room before the first room() call.
set(ROOM_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_room_includes.cmake)

function(room name)
  cmake_parse_arguments(ARG "PROGRAM" "" "USES;LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.hpp)
  file(GLOB mains CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/main.cpp)
  set(checked ${sources} ${headers} ${mains})
  string(REPLACE ";" "," checked_list "${checked}")
  string(REPLACE ";" "," uses_list "${ARG_USES}")
  string(REPLACE ";" "," rooms_list "${ROOMS_ALL}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/room_checks/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOM=${name} -DALLOWED=${uses_list} -DROOMS=${rooms_list}
            -DFILES=${checked_list} -DSTAMP=${stamp} -P ${ROOM_CHECK_SCRIPT}
    DEPENDS ${checked} ${ROOM_CHECK_SCRIPT}
    COMMENT "Includes of room ${name}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${stamp})
  set(lib ${name})
  if(ARG_PROGRAM)
    set(lib ${name}_room)
  endif()
  if(sources)
    add_library(${lib} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${lib} INTERFACE)
    set(scope INTERFACE)
  endif()
  add_dependencies(${lib} ${name}_includes)
  target_include_directories(${lib} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${lib} ${scope} ${ARG_USES} ${ARG_LINKS})
  if(ARG_PROGRAM)
    add_executable(${name} ${mains})
    target_link_libraries(${name} PRIVATE ${lib})
  endif()
endfunction()
