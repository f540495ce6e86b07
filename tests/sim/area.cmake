# Links of this test area; see tests/CMakeLists.txt.
set(area_links qv_sim qv_rpc)
