# The include graph keeps its layer order and has no circles between modules.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
    add_test(NAME include_graph
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_includes.py
                     ${CMAKE_SOURCE_DIR})
    set_tests_properties(include_graph PROPERTIES LABELS base)
    # The checker itself, over small trees that break each rule.
    add_test(NAME include_rules
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_includes_test.py)
    set_tests_properties(include_rules PROPERTIES LABELS base)
else()
    message(WARNING "python3 not found: the include graph check does not run")
endif()
