# The gallery: renders every control and screen into PNG files to be looked at.
#   qv-gallery OUTPUT_FOLDER [PAGE...]      (qv-gallery --help tells the rest)
# Screens need real holder states, so it has the simulated service in process.

file(GLOB QV_GALLERY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/gallery/*.cpp)
add_executable(qv-gallery ${QV_GALLERY_SOURCES})
# Its web pages have a loopback back end and the web module from this build.
target_link_libraries(qv-gallery PRIVATE qv_ui qv_sim Qt6::Network)
target_compile_definitions(qv-gallery PRIVATE QV_WEB_HTTP_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(qv-gallery qv_web_http)
qv_warnings(qv-gallery)

# The accessibility sweep of every gallery state, one test per language: it fails on any object a
# user can act on that has no control role or no name, and prints the count per page.
foreach(lang IN ITEMS en de)
    add_test(NAME Gallery.AccessibilitySweep.${lang}
             COMMAND qv-gallery --sweep --language ${lang})
    set_tests_properties(Gallery.AccessibilitySweep.${lang} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS accessibility)
endforeach()

# --help is the usage, not an output folder.
add_test(NAME Gallery.Help
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:qv-gallery>
        -DWORK=${CMAKE_BINARY_DIR}/gallery-help-check "-DUSAGE=^Usage: [^\n]*qv-gallery"
        -P ${CMAKE_SOURCE_DIR}/cmake/help_check.cmake)
set_tests_properties(Gallery.Help PROPERTIES LABELS base)
