# Run by a test: PROGRAM with the argument --help, in an empty folder WORK, ends with status 0,
# prints text matching USAGE and leaves WORK empty (it took --help for nothing else).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} --help
    WORKING_DIRECTORY ${WORK} TIMEOUT 60
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB left LIST_DIRECTORIES true ${WORK}/* ${WORK}/.*)
file(REMOVE_RECURSE ${WORK})
if(NOT status EQUAL 0 OR NOT out MATCHES "${USAGE}")
    message(FATAL_ERROR "${PROGRAM} --help (${status}):\n${out}${err}")
endif()
if(left)
    message(FATAL_ERROR "${PROGRAM} --help wrote ${left}")
endif()
