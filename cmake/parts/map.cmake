# The world map: sources in the map's sub-folders (the layer glob takes one level only), the
# built-in outline as a resource, and the snapshot tool.

file(GLOB_RECURSE QV_MAP_DEEP_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/app/components/map/*/*.cpp)
target_sources(qv_ui PRIVATE ${QV_MAP_DEEP_SOURCES})

qt_add_resources(qv_ui qv_map_data
    PREFIX /map
    BASE ${CMAKE_SOURCE_DIR}/app/components/map
    FILES ${CMAKE_SOURCE_DIR}/app/components/map/world_outline.json)

if(EXISTS ${CMAKE_SOURCE_DIR}/tools/map_snapshot/main.cpp)
    add_executable(map_snapshot tools/map_snapshot/main.cpp)
    target_link_libraries(map_snapshot PRIVATE qv_ui)
    qv_warnings(map_snapshot)
endif()
