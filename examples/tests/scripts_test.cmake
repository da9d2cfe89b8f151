# The example's script, called from another folder as a user calls it: the relative path of its
# option is taken from that folder, and nothing lands in the repository.
#   cmake -DSOURCE_DIR=<kit source> -DWORK_DIR=<scratch> -P scripts_test.cmake
foreach(var SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "scripts_test.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(REMOVE ${SOURCE_DIR}/out.png)
execute_process(COMMAND ${SOURCE_DIR}/scripts/example --output out.png --size 32x24
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scripts/example failed (${result}):\n${output}${errors}")
endif()
if(NOT output STREQUAL "out.png\n")
  message(FATAL_ERROR "scripts/example printed \"${output}\", not the path it was given")
endif()
if(NOT EXISTS ${WORK_DIR}/out.png OR EXISTS ${SOURCE_DIR}/out.png)
  message(FATAL_ERROR "scripts/example did not write out.png into the folder it was called from")
endif()
