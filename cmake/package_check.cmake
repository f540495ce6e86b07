# Run by the package test: builds the Debian package into WORK, unpacks it there and looks at it:
# its file list, its control fields, the program, the desktop entry and the AppStream metadata;
# lintian reports no error and no warning.
include(${CMAKE_CURRENT_LIST_DIR}/program_check.cmake)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed (${status}):\n${out}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
    OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb ${WORK}/quorvane-zebn_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
    file(GLOB made ${WORK}/*.deb)
    message(FATAL_ERROR "no ${deb}; cpack made: ${made}")
endif()

# Exactly these files, nothing of the build (libraries, the simulator) besides.
execute_process(COMMAND ${DPKG_DEB} --contents ${deb} OUTPUT_VARIABLE listing
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --contents failed")
endif()
set(expected ./usr/bin/quorvane-zebn ./usr/lib/quorvane-zebn/web-http.so
    ./usr/share/applications/quorvane-zebn.desktop ./usr/share/metainfo/${APP_ID}.metainfo.xml
    ./usr/share/man/man1/quorvane-zebn.1.gz
    ./usr/share/doc/quorvane-zebn/changelog.gz ./usr/share/doc/quorvane-zebn/copyright)
foreach(side IN LISTS ICON_SIZES)
    list(APPEND expected ./usr/share/icons/hicolor/${side}x${side}/apps/quorvane-zebn.png)
endforeach()
string(REPLACE "\n" ";" lines "${listing}")
set(files)
foreach(line IN LISTS lines)
    # "-rwxr-xr-x root/root 123 2026-01-01 00:00 ./usr/bin/x": regular files only, owned by root
    if(line MATCHES "^-[^ ]+ ([^ ]+) +[0-9]+ [^ ]+ [^ ]+ (.+)$")
        list(APPEND files ${CMAKE_MATCH_2})
        if(NOT CMAKE_MATCH_1 STREQUAL "root/root")
            message(FATAL_ERROR "${CMAKE_MATCH_2} belongs to ${CMAKE_MATCH_1}, not root")
        endif()
    endif()
endforeach()
# A module is loaded, not run.
if(NOT listing MATCHES "(^|\n)-rw-r--r-- [^\n]* \\./usr/lib/quorvane-zebn/web-http\\.so(\n|$)")
    message(FATAL_ERROR "the web module is not a plain file of mode 0644:\n${listing}")
endif()
list(SORT files)
list(SORT expected)
if(NOT files STREQUAL expected)
    message(FATAL_ERROR "the package holds\n  ${files}\ninstead of\n  ${expected}")
endif()

# The control fields.
foreach(field Package Version Architecture Maintainer Section Depends Description)
    execute_process(COMMAND ${DPKG_DEB} --field ${deb} ${field} OUTPUT_VARIABLE value
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(control_${field} "${value}")
    if(value STREQUAL "")
        message(FATAL_ERROR "the package has no ${field} field")
    endif()
endforeach()
if(NOT control_Package STREQUAL "quorvane-zebn" OR NOT control_Version STREQUAL VERSION
        OR NOT control_Architecture STREQUAL arch)
    message(FATAL_ERROR "package ${control_Package} ${control_Version} ${control_Architecture}")
endif()
# The fonts, the platform plugin and xdg-open are needed at run time, where dpkg-shlibdeps cannot
# see them; libqt6network6 it finds in the web module.
foreach(package libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6dbus6
        libqcoro6core0 fonts-manrope fonts-material-design-icons-iconfont qt6-qpa-plugins
        xdg-utils)
    if(NOT control_Depends MATCHES "(^|, )${package}( |,|$)")
        message(FATAL_ERROR "Depends lacks ${package}: ${control_Depends}")
    endif()
endforeach()
# The JSON reader's library, whose package name carries its soname.
if(NOT control_Depends MATCHES "(^|, )libsimdjson[0-9]+( |,|$)")
    message(FATAL_ERROR "Depends lacks simdjson's library: ${control_Depends}")
endif()
# A summary line, then a longer text.
if(NOT control_Description MATCHES "^[^\n]+\n .+")
    message(FATAL_ERROR "the description has no long text: ${control_Description}")
endif()

set(root ${WORK}/root)
execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${root} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x failed")
endif()
qv_check_links(${root}/usr/bin/quorvane-zebn)
qv_check_links(${root}/usr/lib/quorvane-zebn/web-http.so)
qv_check_desktop_entry(${root}/usr/share/applications/quorvane-zebn.desktop "${VALIDATE}")
qv_check_metainfo(${root}/usr/share/metainfo/${APP_ID}.metainfo.xml ${APP_ID} "${APPSTREAMCLI}")
qv_check_icons(${root}/usr "${ICON_SIZES}")

# The web module is loaded by its path, so the package has no maintainer script to run ldconfig.
execute_process(COMMAND ${DPKG_DEB} --info ${deb} OUTPUT_VARIABLE info)
if(info MATCHES "(postinst|postrm)")
    message(FATAL_ERROR "the package has maintainer scripts:\n${info}")
endif()

execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${deb}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian (${status}):\n${out}")
endif()
message(STATUS "lintian:\n${out}")
file(REMOVE_RECURSE ${WORK})
