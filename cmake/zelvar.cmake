# One static library per source folder: every .cpp directly inside the folder
# belongs to it, so adding a source file needs no edit here.
function(zelvar_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# One GoogleTest executable per test folder; each test case is its own CTest test.
function(zelvar_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  string(REPLACE "/" "_" exe "zelvar_tests_${folder}")
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE zelvar_test_support ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ZELVAR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# A conformance suite over the shared test data: its own executable, one CTest
# test named conformance.<suite>.
function(zelvar_conformance suite)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(conformance_${suite} ${ARG_SOURCES})
  target_link_libraries(conformance_${suite} PRIVATE zelvar_test_support ${ARG_LIBS} GTest::gtest_main)
  add_test(NAME conformance.${suite} COMMAND conformance_${suite})
endfunction()
