# talvika_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One Qt Test executable per call, registered with CTest; GUI tests run offscreen.
function(talvika_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TALVIKA_TEST_BIN=$<TARGET_FILE_DIR:${name}>"
    TIMEOUT 600)
endfunction()
