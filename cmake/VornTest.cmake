# vorn_add_test(<name> <source>... [GUI]): one Qt Test executable per class, registered with CTest.
# Every test runs headless and with its own settings store and configuration folder, so that no test
# reads or writes the user's files.
function(vorn_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE vorn_gui vorn_testsupport Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE vorn_core vorn_testsupport Qt6::Test)
  endif()
  # Tests compare with plain string literals.
  target_compile_options(${name} PRIVATE -UQT_NO_CAST_FROM_ASCII)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VORN_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;$<$<TARGET_EXISTS:vorn-import>:VORN_IMPORT=$<TARGET_FILE:vorn-import>>;VORN_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)
endfunction()
