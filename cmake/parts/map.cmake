# The world map: the built-in outline as a resource, and the snapshot tool.

qt_add_resources(qv_ui_objects qv_map_data
    PREFIX /map
    BASE ${CMAKE_SOURCE_DIR}/app/components/map
    FILES ${CMAKE_SOURCE_DIR}/app/components/map/world_outline.json)

if(EXISTS ${CMAKE_SOURCE_DIR}/tools/map_snapshot/main.cpp)
    add_executable(map_snapshot tools/map_snapshot/main.cpp)
    target_link_libraries(map_snapshot PRIVATE qv_ui)
    qv_warnings(map_snapshot)
endif()
