# Helpers shared by the test, benchmark and fuzz folders.

# vt_routine_table(TARGET SOURCES a.cpp ... [INCLUDES header ...] [SCOPE PUBLIC]
#                  [GAME_TABLE])
# Generates, from the QZ_ROUTINE declarations in SOURCES, the header
# qz_routines.h (prototypes and call bridges; it includes each of INCLUDES
# for the types the declarations name) and the slot adapters with the sorted
# routine table, and adds them to TARGET. Beside them it writes
# qz_bindings.txt, the program's routines with their bindings. Paths in the
# generator's messages are relative to the source folder. With GAME_TABLE a
# routine at a game routine's address (a test's stand-in) must carry that
# routine's name and binding.
set(VT_GAME_BINDINGS ${CMAKE_BINARY_DIR}/game/vt_game_routines/qz_bindings.txt)
function(vt_routine_table target)
  cmake_parse_arguments(A "GAME_TABLE" "SCOPE" "SOURCES;INCLUDES" ${ARGN})
  if(NOT A_SCOPE)
    set(A_SCOPE PRIVATE)
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_routines)
  set(incs "")
  foreach(i ${A_INCLUDES})
    list(APPEND incs --include ${i})
  endforeach()
  set(srcs "")
  set(deps "")
  foreach(s ${A_SOURCES})
    get_filename_component(abs ${s} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    list(APPEND srcs ${rel})
    list(APPEND deps ${abs})
  endforeach()
  if(A_GAME_TABLE)
    list(APPEND incs --table ${VT_GAME_BINDINGS})
    list(APPEND deps ${VT_GAME_BINDINGS})
    add_dependencies(${target} vt_game)
  endif()
  add_custom_command(
    OUTPUT ${dir}/qz_routines.h ${dir}/qz_routines_table.cpp ${dir}/qz_bindings.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND qzgen ${dir}/qz_routines.h ${dir}/qz_routines_table.cpp ${incs} ${srcs}
    DEPENDS qzgen ${deps}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Generating the routine table of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${dir}/qz_routines.h ${dir}/qz_routines_table.cpp)
  target_include_directories(${target} ${A_SCOPE} ${dir})
endfunction()

# vt_link_game_units(TARGET unit.cpp ...)
# Links the objects the game library built from these units (absolute
# paths below game/) into TARGET, so that a unit compiles once per build
# however many test and benchmark programs use it. The units see the
# game's full routine header; a routine a program leaves out must have a
# stand-in there with the same binding, or the link says what is missing.
function(vt_link_game_units target)
  set(names "")
  foreach(u ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/game ${u})
    string(REGEX REPLACE "[.]cpp$" "" rel "${rel}")
    list(APPEND names "${rel}")
  endforeach()
  if(names)
    list(JOIN names "|" alternatives)
    target_sources(${target} PRIVATE
                   "$<FILTER:$<TARGET_OBJECTS:vt_game>,INCLUDE,/vt_game[.]dir/([.]/)?(${alternatives})[.]cpp[.]o$>")
    add_dependencies(${target} vt_game)
  endif()
endfunction()

# vt_game_headers(HEADERS_VAR)
# The game's folder headers (game/*/*.h, the record layouts and named
# work-RAM variables that routine bindings use: every routine table of game
# units includes them all).
function(vt_game_headers headers_var)
  file(GLOB hs CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/game/*/*.h)
  set(${headers_var} ${hs} PARENT_SCOPE)
endfunction()

# A test program's own sources (its tests, its routine table, kit sources
# it compiles itself) build at -Og in the release build: their code needs no
# more, and it spends a fraction of -O3's time on GoogleTest's macros. The
# game units it links keep the build's flags (they are the game library's
# objects), so the release tests still run optimised routines.
# Every test program compiles with the same options, so that all of them can
# use the one precompiled header of vt_test_pch (tests/CMakeLists.txt).
function(vt_test_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Og> -Winvalid-pch)
endfunction()

# Links a test program with the support, host and model libraries and
# GoogleTest and lists its tests in CTest one by one. The model comes before
# GoogleTest on the line: in a debug build its objects hold weak copies of
# library templates that GoogleTest refers to, and an object taken in for
# one of those would bring the whole model with it, the machine's bus
# decode included, which some tests stand in for.
function(vt_gtest_program name libs labels)
  target_link_libraries(${name} PRIVATE ${libs} vt_testsupport vt_core vt_model
                        GTest::gtest GTest::gmock GTest::gtest_main)
  vt_test_compile_options(${name})
  target_precompile_headers(${name} REUSE_FROM vt_test_pch)
  set(props "")
  if(labels)
    set(props PROPERTIES LABELS "${labels}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${props})
  # The whole program in one process, its tests in shuffled order (the seed
  # from GTEST_RANDOM_SEED, else one GoogleTest picks and prints), so that a
  # test that reads what an earlier one left behind fails. Label "whole";
  # its cost puts it ahead of the short one-test runs in a parallel ctest.
  add_test(NAME ${name}_shuffled COMMAND ${name} --gtest_shuffle
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name}_shuffled PROPERTIES LABELS "whole;${labels}" COST 100)
endfunction()

# vt_add_gtest(NAME SOURCES a.cpp ... [LIBS lib ...] [LABELS l ...]
#              [ROUTINE_INCLUDES header ...])
# A GoogleTest program linked with the core library and the test support
# library; its tests are listed in CTest one by one. Routines its sources
# declare with QZ_ROUTINE make up its routine table (empty without any).
function(vt_add_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS;ROUTINE_INCLUDES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  vt_routine_table(${name} SOURCES ${A_SOURCES} INCLUDES ${A_ROUTINE_INCLUDES})
  vt_gtest_program(${name} "${A_LIBS}" "${A_LABELS}")
endfunction()

# vt_add_game_test(NAME SOURCES test.cpp ... UNITS game/dir/unit.cpp ...
#                  [LIBS lib ...] [LABELS l ...])
# A test program of game routines (tests/game/<subsystem>/, mirroring the
# units): the game units under test (UNITS, paths from the source folder)
# are linked into it from the game library's objects, and its routine table
# holds their routines and the routines its own SOURCES declare. A routine of
# a unit not listed is neither in the table nor declared, so the test lists
# that unit too or stands in for the routine with a QZ_ROUTINE in SOURCES of
# the same name and binding (the generator refuses any other).
function(vt_add_game_test name)
  cmake_parse_arguments(A "" "" "SOURCES;UNITS;LIBS;LABELS" ${ARGN})
  set(units "")
  foreach(u ${A_UNITS})
    if(IS_ABSOLUTE ${u})
      list(APPEND units ${u})
    else()
      list(APPEND units ${CMAKE_SOURCE_DIR}/${u})
    endif()
  endforeach()
  vt_game_headers(headers)
  add_executable(${name} ${A_SOURCES})
  vt_link_game_units(${name} ${units})
  vt_routine_table(${name} SOURCES ${units} ${A_SOURCES} INCLUDES ${headers} GAME_TABLE)
  vt_gtest_program(${name} "${A_LIBS}" "${A_LABELS}")
endfunction()

# vt_add_fuzz(NAME SOURCES a.cpp ... [UNITS game/x/unit.cpp ...] [LIBS lib ...])
# A libFuzzer target, built only in the fuzz build; scripts/fuzz runs it
# on fuzz/corpus/NAME. Game units (paths from the source root) come with
# the game's headers, as in a game test program.
function(vt_add_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;UNITS;LIBS" ${ARGN})
  set(units "")
  set(headers "")
  if(A_UNITS)
    foreach(u ${A_UNITS})
      list(APPEND units ${CMAKE_SOURCE_DIR}/${u})
    endforeach()
    vt_game_headers(headers)
  endif()
  add_executable(fuzz_${name} ${A_SOURCES} ${units})
  vt_routine_table(fuzz_${name} SOURCES ${A_SOURCES} ${units} INCLUDES ${headers})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS} vt_core vt_model)
  add_dependencies(vt_fuzz_all fuzz_${name})
endfunction()
