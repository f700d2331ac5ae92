# settings.ini, the --options arguments and the ROM check.
vt_add_fuzz(options_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_ini.cpp)
vt_add_fuzz(options_rewrite SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_rewrite.cpp)
vt_add_fuzz(options_args SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_args.cpp)
# Identifies the synthetic image in place of the cartridge, so that every
# form's path can be reached.
vt_add_fuzz(rom_check SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_check.cpp
            ${CMAKE_SOURCE_DIR}/tests/host_run/synthetic_digest.cpp)
