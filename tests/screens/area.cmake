# Links of this test area; see tests/CMakeLists.txt.
set(area_links qv_ui qv_sim Qt6::Test Qt6::Network)
set(area_gui ON)
# The web mode's tests load the module from the build folder.
cmake_language(DEFER CALL add_dependencies tests_screens qv_web_http)
