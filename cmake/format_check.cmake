# The format check: every C and C++ source of the project as .clang-format lays it out. Run as a
# test (cmake/parts/format_check.cmake), it only reads; `clang-format -i FILE` mends a file.
#   cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... -P format_check.cmake
if(NOT CLANG_FORMAT)
    message(FATAL_ERROR "clang-format not found; ./scripts/setup installs it")
endif()
# The source folders by name, so that build folders inside the tree are never read.
set(files)
foreach(folder IN ITEMS app bench config fuzz i18n models procedures runtime shared tests tools)
    foreach(ext IN ITEMS c cc cpp cxx h hh hpp)
        file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.${ext})
        list(APPEND files ${found})
    endforeach()
endforeach()
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()
list(SORT files)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "sources differ from .clang-format (above); `clang-format -i FILE` mends one")
endif()
message(STATUS "${count} sources as .clang-format lays them out")
