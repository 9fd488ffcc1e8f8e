# Plays the screenshot script, which saves its frames as BMP into BMP_DIR,
# and turns every one into a PNG of the same name in PNG_DIR. The PNGs
# carry no date or time, so the same frames give the same bytes.
#
#   cmake -DREPLAY=exe -DSCRIPT=file.txt -DSEED=n -DCONVERT=convert
#         -DBMP_DIR=dir -DPNG_DIR=dir -P screenshots.cmake

foreach(var REPLAY SCRIPT SEED BMP_DIR PNG_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(NOT CONVERT)
  message(FATAL_ERROR "ImageMagick's convert is needed for the screenshots (scripts/setup.sh installs it)")
endif()

file(REMOVE_RECURSE ${BMP_DIR})
file(MAKE_DIRECTORY ${BMP_DIR} ${PNG_DIR})
execute_process(COMMAND ${REPLAY} --seed ${SEED} --shots ${BMP_DIR} ${SCRIPT}
  RESULT_VARIABLE rc OUTPUT_FILE ${BMP_DIR}/replay.txt ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zandrel-replay ${SCRIPT} failed (${rc}):\n${err}")
endif()

file(GLOB shots ${BMP_DIR}/*.bmp)
if(NOT shots)
  message(FATAL_ERROR "${SCRIPT} saved no pictures")
endif()
foreach(shot ${shots})
  get_filename_component(name ${shot} NAME_WE)
  execute_process(COMMAND ${CONVERT} ${shot} -strip -define png:exclude-chunks=date,time
                          ${PNG_DIR}/${name}.png
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert ${shot} failed (${rc}):\n${err}")
  endif()
endforeach()
