# The start-up's pad-type scan of settings.ini.
vt_add_fuzz(pad_types SOURCES ${CMAKE_CURRENT_LIST_DIR}/pad_types.cpp)
# The benchmark's branch-plan reader.
vt_add_fuzz(branch_plan SOURCES ${CMAKE_CURRENT_LIST_DIR}/branch_plan.cpp)
# The margin walk of actor draw scripts on random scripts and pointers.
vt_add_fuzz(sprite_walk SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprite_walk.cpp
            UNITS game/sprites/004454_draw.cpp game/framework/00995A_random.cpp)
