# Links of this test area; see tests/CMakeLists.txt.
set(area_links qv_core qv_sim Qt6::Network)
# The web mode's tests load the module from the build folder.
cmake_language(DEFER CALL add_dependencies tests_core qv_web_http)
