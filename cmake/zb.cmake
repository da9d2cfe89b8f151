# Helpers shared by every folder of the kit.

# zb_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [GUI])
# One GoogleTest program; each test is reported to ctest on its own. Tests that start or meet
# threads carry the label "threads" and run again under ThreadSanitizer. GUI tests carry the
# label "gui"; scripts/test runs ctest under xvfb-run, so they get a real display.
function(zb_add_gtest name)
  if(NOT ZB_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zb_testing GTest::gtest GTest::gtest_main)
  set(props ENVIRONMENT "ZB_PLUGIN_DIR=${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  set(labels ${ARG_LABELS})
  if(ARG_GUI)
    list(APPEND labels gui)
  endif()
  if(labels)
    # gtest_discover_tests cannot carry a list through PROPERTIES (its items become keys), so
    # several labels are joined into one: ctest -L takes a pattern, and "threads_gui" is found by
    # -L threads and by -L gui alike.
    list(JOIN labels "_" labels)
    list(APPEND props LABELS "${labels}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props} TIMEOUT 300)
endfunction()

# zb_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(zb_add_bench name)
  if(NOT ZB_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
