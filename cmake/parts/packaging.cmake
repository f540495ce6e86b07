# Installation as a desktop application: the program, its desktop entry, its icons, its manual
# page, its AppStream metadata and the Debian documents.
#   cmake --install build --prefix /usr/local
# The simulated service only when asked for:
#   cmake --install build --component simulator --prefix /usr/local
# A Debian package of the default installation, build/quorvane-zebn_<version>_<arch>.deb:
#   cmake --build build --target package      (or: cd build && cpack -G DEB)

include(GNUInstallDirs)

set(QV_PACKAGE_MAINTAINER "Quorvane ZEBN developers <${QV_SUPPORT_EMAIL}>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
if(NOT QV_PACKAGE_MAINTAINER MATCHES "^[^<>\n]+ <[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+>$")
    message(FATAL_ERROR "QV_PACKAGE_MAINTAINER must read \"Name <address>\", "
        "not \"${QV_PACKAGE_MAINTAINER}\"")
endif()

if(TARGET quorvane-zebn)
    set(QV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorvane-zebn)
    install(TARGETS quorvane-zebn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
    # The program looks for its modules at <bin>/../lib/quorvane-zebn only, so a fixed path here:
    # CMAKE_INSTALL_LIBDIR is another one for this build's /usr/local than for the package's /usr.
    # A module is not run by itself, so it is not executable.
    install(TARGETS qv_web_http LIBRARY DESTINATION lib/quorvane-zebn COMPONENT program
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvane-zebn.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
    foreach(side IN LISTS QV_APP_ICON_SIZES)
        install(FILES ${QV_ARTWORK_DIR}/hicolor/${side}x${side}/apps/quorvane-zebn.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps
            COMPONENT program)
    endforeach()

    # The copyright file and the changelog that every Debian package carries, and the manual page;
    # compressed without a time stamp, so that the same sources give the same package.
    set(QV_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright ${QV_PACKAGING_OUT}/copyright @ONLY)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${QV_PACKAGING_OUT}/changelog @ONLY)
    # The software centres' releases and the manual's date come from the changelog.
    include(${CMAKE_SOURCE_DIR}/cmake/changelog.cmake)
    qv_changelog_releases(${QV_PACKAGING_OUT}/changelog QV_APPSTREAM_RELEASES QV_MANUAL_DATE)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/quorvane-zebn.1 ${QV_PACKAGING_OUT}/quorvane-zebn.1
        @ONLY)
    set(QV_METAINFO ${QV_PACKAGING_OUT}/${QV_APP_ID}.metainfo.xml)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/quorvane-zebn.metainfo.xml.in ${QV_METAINFO} @ONLY)
    find_program(QV_GZIP gzip REQUIRED)
    foreach(doc changelog quorvane-zebn.1)
        add_custom_command(OUTPUT ${QV_PACKAGING_OUT}/${doc}.gz
            COMMAND ${QV_GZIP} -9nkf ${QV_PACKAGING_OUT}/${doc}
            DEPENDS ${QV_PACKAGING_OUT}/${doc}
            COMMENT "Compressing ${doc}"
            VERBATIM)
    endforeach()
    add_custom_target(qv-package-docs ALL
        DEPENDS ${QV_PACKAGING_OUT}/changelog.gz ${QV_PACKAGING_OUT}/quorvane-zebn.1.gz)
    install(FILES ${QV_PACKAGING_OUT}/copyright ${QV_PACKAGING_OUT}/changelog.gz
        DESTINATION ${QV_DOC_DIR} COMPONENT program)
    install(FILES ${QV_PACKAGING_OUT}/quorvane-zebn.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
    install(FILES ${QV_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME quorvane-zebn)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop interface of the Quorvane anonymising network")
    # Lines of the long description end where a control file wants them, before 80 columns.
    string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
        "Quorvane ZEBN sends the computer's traffic through an anonymising network."
        "This program signs the user in to the local Quorvane service, lets them"
        "choose how traffic leaves the computer (Pellatine Access with a chain of"
        "nodes to an exit country, Pellatine Services, the Anonymisation Platform"
        "rules and services, the Lumivoss gateway), and shows every route's status"
        "live with desktop notifications and a world map. It needs the Quorvane"
        "service, quorvaned, running on the same computer.")
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_PACKAGE_MAINTAINER})
    set(CPACK_DEBIAN_PACKAGE_SECTION net)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # dpkg-shlibdeps adds the libraries the program links; these it loads or runs (xdg-open,
    # xdg-email) at run time.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "fonts-manrope, fonts-material-design-icons-iconfont, qt6-qpa-plugins, xdg-utils")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_STRIP_FILES ON)
    # Directories that the package creates are root's and world-readable, whatever the umask.
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    # CPack gives every package with a shared object under usr/lib maintainer scripts that run
    # ldconfig; the web module is private (loaded by path, never linked), so they are taken out.
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb_without_ldconfig.cmake)
    include(CPack)

    # Installs into a scratch prefix, checks what lands there and that the programs run from it;
    # the entry is also checked by desktop-file-validate when the machine has it.
    find_program(QV_DESKTOP_FILE_VALIDATE desktop-file-validate)
    find_program(QV_APPSTREAMCLI appstreamcli)
    if(NOT QV_APPSTREAMCLI)
        message(STATUS "appstreamcli missing: the AppStream metadata is not validated "
            "(./scripts/setup installs it)")
    endif()
    add_test(NAME Install.ProgramEntryAndIcons
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DPREFIX=${CMAKE_BINARY_DIR}/install-check -DVALIDATE=${QV_DESKTOP_FILE_VALIDATE}
            -DAPPSTREAMCLI=${QV_APPSTREAMCLI} -DAPP_ID=${QV_APP_ID}
            "-DICON_SIZES=${QV_APP_ICON_SIZES}"
            -P ${CMAKE_SOURCE_DIR}/cmake/install_check.cmake)
    set_tests_properties(Install.ProgramEntryAndIcons PROPERTIES LABELS base)

    # Builds the package, unpacks it and looks at it; needs the Debian tools.
    find_program(QV_DPKG_DEB dpkg-deb)
    find_program(QV_LINTIAN lintian)
    if(QV_DPKG_DEB AND QV_LINTIAN)
        add_test(NAME Package.DebianPackage
            COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                -DWORK=${CMAKE_BINARY_DIR}/package-check -DVERSION=${PROJECT_VERSION}
                -DCPACK=${CMAKE_CPACK_COMMAND}
                -DDPKG_DEB=${QV_DPKG_DEB} -DLINTIAN=${QV_LINTIAN}
                -DVALIDATE=${QV_DESKTOP_FILE_VALIDATE} "-DICON_SIZES=${QV_APP_ICON_SIZES}"
                -DAPPSTREAMCLI=${QV_APPSTREAMCLI} -DAPP_ID=${QV_APP_ID}
                -P ${CMAKE_SOURCE_DIR}/cmake/package_check.cmake)
        set_tests_properties(Package.DebianPackage PROPERTIES LABELS base)
    else()
        message(STATUS "dpkg-deb or lintian missing: the package test does not run "
            "(./scripts/setup installs both)")
    endif()
endif()

if(TARGET quorvaned-sim)
    install(TARGETS quorvaned-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT simulator EXCLUDE_FROM_ALL)
endif()
