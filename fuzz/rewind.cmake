# The VQ_REWIND_KEYS reader and the judging of its actions.
vt_add_fuzz(rewind_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/rewind_keys.cpp)
