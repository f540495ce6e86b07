# The format check as a test: every C and C++ source as .clang-format lays it out.
find_program(QV_CLANG_FORMAT clang-format)
add_test(NAME format_check
         COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${QV_CLANG_FORMAT} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                 -P ${CMAKE_SOURCE_DIR}/cmake/format_check.cmake)
set_tests_properties(format_check PROPERTIES LABELS base)
