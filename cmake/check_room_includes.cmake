# Fails when a source file of a room includes a header of a room it may not
# use. Run by the build (see room() in rooms.cmake) with
#   ROOM     the room's folder name,
#   ALLOWED  the rooms it may include, separated by commas,
#   ROOMS    every room of the project, separated by commas,
#   FILES    the room's sources and headers, separated by commas,
#   STAMP    the file to touch when every include is allowed.
# An include names its room by its first folder: "phase/phaze.hpp" is the
# room phase. Includes of system headers (<...>) and of folders that are not
# rooms are not this check's business.
cmake_policy(SET CMP0057 NEW)
string(REPLACE "," ";" allowed "${ROOM},${ALLOWED}")
string(REPLACE "," ";" rooms "${ROOMS}")
string(REPLACE "," ";" files "${FILES}")
set(forbidden)
foreach(file IN LISTS files)
  if(NOT file)
    continue()
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_0-9]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_0-9]+)/.*" "\\1" target "${line}")
    if(target IN_LIST rooms AND NOT target IN_LIST allowed)
      string(STRIP "${line}" line)
      list(APPEND forbidden "  ${file}: ${line} (room ${target})")
    endif()
  endforeach()
endforeach()
if(forbidden)
  string(REPLACE ";" "\n" forbidden "${forbidden}")
  string(REPLACE "," ", " allowed_text "${ALLOWED}")
  message(FATAL_ERROR "room ${ROOM} may include only its own headers and those of: ${allowed_text}\n${forbidden}\n"
                      "Move the code to a room that may use it, or add the arrow to the table in CONVENTIONS.md and to the room's USES.")
endif()
get_filename_component(stamp_dir "${STAMP}" DIRECTORY)
file(MAKE_DIRECTORY "${stamp_dir}")
file(TOUCH "${STAMP}")
