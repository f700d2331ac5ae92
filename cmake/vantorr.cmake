# Helpers shared by the test, benchmark and fuzz folders.

# vt_routine_table(TARGET SOURCES a.cpp ... [INCLUDES header ...] [SCOPE PUBLIC])
# Generates, from the QZ_ROUTINE declarations in SOURCES, the header
# qz_routines.h (prototypes and call bridges; it includes each of INCLUDES
# for the types the declarations name) and the slot adapters with the
# sorted routine table, and adds them to TARGET.
function(vt_routine_table target)
  cmake_parse_arguments(A "" "SCOPE" "SOURCES;INCLUDES" ${ARGN})
  if(NOT A_SCOPE)
    set(A_SCOPE PRIVATE)
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_routines)
  set(incs "")
  foreach(i ${A_INCLUDES})
    list(APPEND incs --include ${i})
  endforeach()
  set(srcs "")
  foreach(s ${A_SOURCES})
    get_filename_component(abs ${s} ABSOLUTE)
    list(APPEND srcs ${abs})
  endforeach()
  add_custom_command(
    OUTPUT ${dir}/qz_routines.h ${dir}/qz_routines_table.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND qzgen ${dir}/qz_routines.h ${dir}/qz_routines_table.cpp ${incs} ${srcs}
    DEPENDS qzgen ${srcs}
    COMMENT "Generating the routine table of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${dir}/qz_routines.h ${dir}/qz_routines_table.cpp)
  target_include_directories(${target} ${A_SCOPE} ${dir})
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
  target_link_libraries(${name} PRIVATE ${A_LIBS} vt_testsupport vt_core
                        GTest::gtest GTest::gmock GTest::gtest_main)
  set(props "")
  if(A_LABELS)
    set(props PROPERTIES LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${props})
endfunction()

# vt_add_fuzz(NAME SOURCES a.cpp ... [LIBS lib ...])
# A libFuzzer target, built only in the fuzz build; scripts/fuzz runs it
# on fuzz/corpus/NAME.
function(vt_add_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${A_SOURCES})
  vt_routine_table(fuzz_${name} SOURCES ${A_SOURCES})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS} vt_core)
  add_dependencies(vt_fuzz_all fuzz_${name})
endfunction()
