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
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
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

# Adds every direct subfolder (except those already added by hand) that has a
# CMakeLists.txt, so a new source or test folder needs no edit of its parent.
function(zelvar_add_subfolders)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child ${children})
    get_filename_component(leaf "${child}" NAME)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt" AND NOT leaf IN_LIST ARG_EXCEPT)
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# The SONAME of the shared library lib<name> among a pkg-config module's
# link libraries (<prefix>_LINK_LIBRARIES), for a library the program opens
# itself on first use instead of linking it (base/shared_library.h).
function(zelvar_soname out prefix name)
  foreach(file ${${prefix}_LINK_LIBRARIES})
    get_filename_component(leaf "${file}" NAME)
    if(leaf MATCHES "^lib${name}\\.so")
      execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_QUIET)
      if(status EQUAL 0 AND dump MATCHES "SONAME +([^ \t\r\n]+)")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "cannot read the SONAME of lib${name} from ${${prefix}_LINK_LIBRARIES}")
endfunction()
