# The controls' binding text and their settings.ini sections.
vt_add_fuzz(controls_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_parse.cpp)
vt_add_fuzz(controls_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_ini.cpp)
