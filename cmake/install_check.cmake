# Run by the install test: cmake --install into PREFIX (the default set, then the simulator
# component), then look at what landed there and start the programs from it.
include(${CMAKE_CURRENT_LIST_DIR}/program_check.cmake)

file(REMOVE_RECURSE ${PREFIX})
foreach(component "" simulator)
    set(args)
    if(component)
        set(args --component ${component})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} ${args}
        RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cmake --install ${args} failed (${status})")
    endif()
endforeach()

foreach(f bin/quorvane-zebn bin/quorvaned-sim lib/quorvane-zebn/web-http.so
        share/applications/quorvane-zebn.desktop share/metainfo/${APP_ID}.metainfo.xml
        share/man/man1/quorvane-zebn.1.gz
        share/doc/quorvane-zebn/copyright share/doc/quorvane-zebn/changelog.gz)
    if(NOT EXISTS ${PREFIX}/${f})
        message(FATAL_ERROR "missing after install: ${f}")
    endif()
endforeach()
foreach(program quorvane-zebn quorvaned-sim)
    execute_process(COMMAND test -x ${PREFIX}/bin/${program} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "bin/${program} is not executable")
    endif()
    qv_check_links(${PREFIX}/bin/${program})
endforeach()
# The web module, where the installed program looks for it (<bin>/../lib/quorvane-zebn); the
# program itself starts without QtNetwork.
qv_check_links(${PREFIX}/lib/quorvane-zebn/web-http.so)
execute_process(COMMAND ldd ${PREFIX}/bin/quorvane-zebn OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(out MATCHES "libQt6Network|libQCoro6Network")
    message(FATAL_ERROR "bin/quorvane-zebn loads QtNetwork at start:\n${out}")
endif()
# Both run from there and end when asked for their help or version, without a display.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
        --unset=QT_QPA_PLATFORM ${PREFIX}/bin/quorvane-zebn --version
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^quorvane-zebn [0-9.]+ \\(build [0-9a-f]+\\)\n$")
    message(FATAL_ERROR "quorvane-zebn --version from the prefix (${status}):\n${out}")
endif()
execute_process(COMMAND ${PREFIX}/bin/quorvaned-sim --help
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "Scenarios:")
    message(FATAL_ERROR "quorvaned-sim --help from the prefix (${status}):\n${out}")
endif()

qv_check_desktop_entry(${PREFIX}/share/applications/quorvane-zebn.desktop "${VALIDATE}")
qv_check_metainfo(${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml ${APP_ID} "${APPSTREAMCLI}")
qv_check_icons(${PREFIX} "${ICON_SIZES}")
file(REMOVE_RECURSE ${PREFIX})
