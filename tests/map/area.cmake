# Links of this test area; see tests/CMakeLists.txt.
set(area_links qv_ui qv_outline_pack)
set(area_gui ON)
