# Helpers shared by every folder of the kit.

# zb_include_root(<target> [FOLDER <folder>])
# Headers are included by their path from the repository root ("calib/camera.h"). In the build
# tree each folder has an include root of its own that holds that folder alone (a link to it);
# this adds the root of FOLDER (by default the current folder) to the target's include folders,
# and to its users' where the target is a library. A library thus reaches another folder's headers
# only by linking that folder's library, and an include against the links does not compile.
function(zb_include_root target)
  cmake_parse_arguments(ARG "" "FOLDER" "" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${ARG_FOLDER})
  string(REPLACE "/" "_" key ${folder})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${key})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${ARG_FOLDER} ${root}/${folder} RESULT result SYMBOLIC)
  if(NOT result STREQUAL "0")
    # Where the file system has no symbolic links, the whole tree is the root: it builds the
    # same, but no longer refuses an include against the links.
    set(root ${PROJECT_SOURCE_DIR})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()

# zb_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [GUI])
# One GoogleTest program; each test is reported to ctest on its own. Tests that start or meet
# threads carry the label "threads" and run again under ThreadSanitizer. GUI tests carry the
# label "gui"; scripts/test starts one virtual display (Xvfb) for the run, so they get a real one.
function(zb_add_gtest name)
  if(NOT ZB_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # A test sees its own folder, its helpers included, even where it loads the library by path.
  zb_include_root(${name})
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
  zb_include_root(${name} FOLDER ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# zb_install(<target> EXPORT_NAME <name> [PLUGIN] [PRIVATE_HEADERS <files...>])
# Installs a library of the kit as zembrix::<name> of the CMake package, with the headers of its
# folder (all but the private ones) under the same folder below the include root. Plug-ins go to
# the plug-in folder, where zb::pluginDirectory() finds them from the installed zembrix_core.
# The library's include folder is its folder's root in the build tree (zb_include_root), the one
# include root in an install.
function(zb_install target)
  cmake_parse_arguments(ARG "PLUGIN" "EXPORT_NAME" "PRIVATE_HEADERS" ${ARGN})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${ARG_EXPORT_NAME})
  zb_include_root(${target})
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${ZB_INSTALL_INCLUDEDIR}>)

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    install(TARGETS ${target} EXPORT zembrixTargets)
  else()
    if(ARG_PLUGIN)
      set(library_dir ${ZB_INSTALL_PLUGINDIR})
      set(runtime_dir ${ZB_INSTALL_PLUGINDIR})
    else()
      set(library_dir ${CMAKE_INSTALL_LIBDIR})
      set(runtime_dir ${CMAKE_INSTALL_BINDIR})
    endif()
    # The kit's libraries are found from the folder of the one that needs them.
    if(APPLE)
      set(origin @loader_path)
    else()
      set(origin $ORIGIN)
    endif()
    file(RELATIVE_PATH to_libraries /prefix/${library_dir} /prefix/${CMAKE_INSTALL_LIBDIR})
    string(REGEX REPLACE "/$" "" to_libraries "${to_libraries}")
    if(to_libraries)
      string(PREPEND to_libraries "/")
    endif()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${origin}${to_libraries}")
    install(TARGETS ${target} EXPORT zembrixTargets
      LIBRARY DESTINATION ${library_dir}
      RUNTIME DESTINATION ${runtime_dir}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()

  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(private IN LISTS ARG_PRIVATE_HEADERS)
    list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${private})
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  install(FILES ${headers} DESTINATION ${ZB_INSTALL_INCLUDEDIR}/${folder})
endfunction()
