# The start-up's pad-type scan of settings.ini.
vt_add_fuzz(pad_types SOURCES ${CMAKE_CURRENT_LIST_DIR}/pad_types.cpp)
# The benchmark's branch-plan reader.
vt_add_fuzz(branch_plan SOURCES ${CMAKE_CURRENT_LIST_DIR}/branch_plan.cpp)
