# Installation as a desktop application: the program, its desktop entry and its icon.
#   cmake --install build --prefix /usr/local

include(GNUInstallDirs)

if(TARGET quorvane-zebn)
    install(TARGETS quorvane-zebn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/quorvane-zebn.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(side IN LISTS QV_APP_ICON_SIZES)
        install(FILES ${QV_ARTWORK_DIR}/hicolor/${side}x${side}/apps/quorvane-zebn.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps)
    endforeach()

    # Installs into a scratch prefix and checks what lands there; the entry is also checked by
    # desktop-file-validate when the machine has it.
    find_program(QV_DESKTOP_FILE_VALIDATE desktop-file-validate)
    add_test(NAME Install.ProgramEntryAndIcons
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DPREFIX=${CMAKE_BINARY_DIR}/install-check -DVALIDATE=${QV_DESKTOP_FILE_VALIDATE}
            "-DICON_SIZES=${QV_APP_ICON_SIZES}"
            -P ${CMAKE_SOURCE_DIR}/cmake/install_check.cmake)
    set_tests_properties(Install.ProgramEntryAndIcons PROPERTIES LABELS base)
endif()
