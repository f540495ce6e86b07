# Links of this test area; see tests/CMakeLists.txt.
set(area_links qv_ui)
set(area_gui ON)
