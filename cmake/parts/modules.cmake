# Modules that the program loads on first use (packaging.cmake installs them).
#
# The web mode's HTTP requests on QtNetwork (app/web_http/), loaded on the first web-mode request
# (app/providers/support/web_http.h), so that the program itself does not link QtNetwork. It is
# built beside the program, where the build tree's program looks for it, from its own source and
# Qt alone: no object of our layers, so no second copy of their state.

add_library(qv_web_http MODULE ${CMAKE_SOURCE_DIR}/app/web_http/qt_web_http.cpp)
set_target_properties(qv_web_http PROPERTIES PREFIX "" OUTPUT_NAME web-http SUFFIX .so
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(qv_web_http PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(qv_web_http PRIVATE Qt6::Core Qt6::Network)
# Debian wants every shared object to name libc; the linker's default --as-needed drops it, the
# module calling libc only through Qt. (Inside -Wl: the compiler driver moves a plain -lc.)
target_link_libraries(qv_web_http PRIVATE -Wl,--push-state,--no-as-needed,-lc,--pop-state)
qv_warnings(qv_web_http)
# Everything it uses resolved at link time: a call into our layers would fail here, not at the
# first sign-in. The sanitizers' runtimes are resolved only in the programs.
if(NOT QV_SANITIZE AND NOT QV_FUZZ)
    target_link_options(qv_web_http PRIVATE LINKER:--no-undefined)
endif()

if(TARGET quorvane-zebn)
    add_dependencies(quorvane-zebn qv_web_http)
endif()
