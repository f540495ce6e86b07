# The world map: the built-in outline as a resource, and the snapshot tool.

# The outline's JSON (convert_world.mjs's output, committed) is written at build time in the form
# the map loads, arrays of numbers per ring: the map then reads it at about the cost of a parse of
# the JSON, where turning the JSON's command texts into paths cost many times that.
add_library(qv_outline_pack STATIC tools/world_outline/outline_pack.cpp)
target_link_libraries(qv_outline_pack PUBLIC qv_base)
qv_warnings(qv_outline_pack)
add_executable(qv-outline-pack tools/world_outline/pack_main.cpp)
target_link_libraries(qv-outline-pack PRIVATE qv_outline_pack)
qv_warnings(qv-outline-pack)

set(QV_OUTLINE_JSON ${CMAKE_SOURCE_DIR}/app/components/map/world_outline.json)
set(QV_OUTLINE_FORM ${CMAKE_BINARY_DIR}/map/world_outline.bin)
add_custom_command(
    OUTPUT ${QV_OUTLINE_FORM}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/map
    COMMAND $<TARGET_FILE:qv-outline-pack> ${QV_OUTLINE_JSON} ${QV_OUTLINE_FORM}
    DEPENDS qv-outline-pack ${QV_OUTLINE_JSON}
    COMMENT "Packing the world outline"
    VERBATIM)
set_source_files_properties(${QV_OUTLINE_FORM} PROPERTIES GENERATED TRUE)

qt_add_resources(qv_ui_objects qv_map_data
    PREFIX /map
    BASE ${CMAKE_BINARY_DIR}/map
    FILES ${QV_OUTLINE_FORM})

if(EXISTS ${CMAKE_SOURCE_DIR}/tools/map_snapshot/main.cpp)
    add_executable(map_snapshot tools/map_snapshot/main.cpp)
    target_link_libraries(map_snapshot PRIVATE qv_ui)
    qv_warnings(map_snapshot)
endif()
