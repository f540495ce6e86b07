# The product's artwork is drawn at build time by our own generator and compiled into the interface layer as
# Qt resources under ":/assets/".

add_executable(qv-artwork tools/artwork/generate_artwork.cpp)
target_link_libraries(qv-artwork PRIVATE Qt6::Gui)
qv_warnings(qv-artwork)

set(QV_ARTWORK_DIR ${CMAKE_BINARY_DIR}/artwork)
set(QV_ARTWORK_FILES
    assets/quorvane_logo.png
    assets/quorvane_logo_white_on_dark.png
    assets/quorvane_background.jpg
    assets/icons/icon_bulb.png
    assets/icons/icon_ghost.png
    assets/icons/app_icon.png)
set(QV_ARTWORK_OUTPUTS)
foreach(f IN LISTS QV_ARTWORK_FILES)
    list(APPEND QV_ARTWORK_OUTPUTS ${QV_ARTWORK_DIR}/${f})
endforeach()
# The installed program's icon, in the sizes panels, menus and software centres ask for (not
# compiled in).
set(QV_APP_ICON_SIZES 16 22 24 32 48 64 128 256)
set(QV_APP_ICONS)
foreach(side IN LISTS QV_APP_ICON_SIZES)
    list(APPEND QV_APP_ICONS ${QV_ARTWORK_DIR}/hicolor/${side}x${side}/apps/quorvane-zebn.png)
endforeach()

add_custom_command(
    OUTPUT ${QV_ARTWORK_OUTPUTS} ${QV_APP_ICONS}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:qv-artwork> ${QV_ARTWORK_DIR}
        ${QV_APP_ICON_SIZES}
    DEPENDS qv-artwork
    COMMENT "Drawing the product artwork"
    VERBATIM)
set_source_files_properties(${QV_ARTWORK_OUTPUTS} ${QV_APP_ICONS} PROPERTIES GENERATED TRUE)
add_custom_target(qv-app-icons ALL DEPENDS ${QV_APP_ICONS})

qt_add_resources(qv_ui_objects qv_artwork
    PREFIX "/"
    BASE ${QV_ARTWORK_DIR}
    FILES ${QV_ARTWORK_OUTPUTS})
