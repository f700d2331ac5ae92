# Helpers shared by the test, benchmark and fuzz folders.

# vt_add_gtest(NAME SOURCES a.cpp ... [LIBS lib ...] [LABELS l ...])
# A GoogleTest program linked with the core library and the test support
# library; its tests are listed in CTest one by one.
function(vt_add_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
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
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS} vt_core)
  add_dependencies(vt_fuzz_all fuzz_${name})
endfunction()
