# Builds the datafile with the library's `dat` tool, object by object in the
# given order, and writes its header. Run with cmake -P from the directory
# that receives both, with DAT, DATAFILE, HEADER, SOURCE_DIR and OBJECTS set.
#
# Each object is renamed from dat's default (the file name in capitals with
# its extension) to its plain name, and loses the DATE and ORIG properties,
# so the file does not depend on when or where it was built.

function(run_dat)
  execute_process(COMMAND ${DAT} ${DATAFILE} -n0 -c2 ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR out MATCHES "Error")
    file(REMOVE ${DATAFILE})
    message(FATAL_ERROR "dat ${ARGN} failed:\n${out}")
  endif()
endfunction()

file(REMOVE ${DATAFILE} ${HEADER})
foreach(object IN LISTS OBJECTS)
  get_filename_component(name ${object} NAME_WE)
  get_filename_component(ext ${object} EXT)
  string(TOUPPER "${name}${ext}" default_name)
  string(REPLACE "." "_" default_name "${default_name}")
  if(ext STREQUAL ".bmp")
    run_dat(-t BMP -bpp 24 -a ${SOURCE_DIR}/${object})
  else()
    run_dat(-a ${SOURCE_DIR}/${object})
  endif()
  run_dat(${default_name} NAME=${name} DATE= ORIG=)
endforeach()
run_dat(-h ${HEADER} -p DATA)

# dat stamps the header with the time of day; drop that line. It also writes
# the object names as they are, and the game's constants are in capitals.
file(STRINGS ${HEADER} lines)
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^/\\* Date:")
    continue()
  endif()
  if(line MATCHES "^#define ([A-Za-z0-9_]+)(.*)$")
    string(TOUPPER "${CMAKE_MATCH_1}" id)
    set(line "#define ${id}${CMAKE_MATCH_2}")
  endif()
  string(APPEND text "${line}\n")
endforeach()
file(WRITE ${HEADER} "${text}")
