# The FM chip's state image: a damaged image is refused, an accepted one runs.
vt_add_fuzz(fm_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/fm_load.cpp)
