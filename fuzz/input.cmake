# The input-script reader and what a loaded script does when it runs.
vt_add_fuzz(input_script SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_script.cpp)
