# The launcher's test-script reader and its command and player splitting.
vt_add_fuzz(launcher_script SOURCES ${CMAKE_CURRENT_LIST_DIR}/launcher_script.cpp)
