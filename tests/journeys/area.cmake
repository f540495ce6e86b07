# Links of this test area; see tests/CMakeLists.txt.
set(area_links qv_ui qv_sim Qt6::Test Qt6::Network)
set(area_gui ON)
