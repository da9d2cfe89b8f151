# The proof that an install works for a host: install the build into a fresh prefix, move the
# prefix elsewhere, then build and run the host project examples/consumer against it with
# find_package alone, compile every installed header, build and run a host of the plain
# libraries with pkg-config's flags alone, and run the installed viewer from another folder.
#   cmake -DBUILD_DIR=<kit build> -DSOURCE_DIR=<kit source> -DWORK_DIR=<scratch> -P consumer_test.cmake
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "consumer_test.cmake needs -D${var}=...")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}\n${output}")
  endif()
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

# run_in(<folder> <command...>): the same, called from <folder>.
function(run_in folder)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}) in ${folder}: ${command}\n${output}")
  endif()
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(staging ${WORK_DIR}/staging)
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${staging})
# An installed tree holds no path to where it was installed from, nor to its first place.
file(RENAME ${staging} ${prefix})

# Neither tests nor benchmarks are installed: the tree holds libraries, headers, package files,
# the viewer and its sample camera.
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
foreach(file IN LISTS installed)
  if(NOT file MATCHES "\\.(h|so|dylib|dll|lib|cmake|pc)$" AND NOT file MATCHES "^(bin/zb_viewer|share/zembrix/[^/]+\\.xml)$")
    message(FATAL_ERROR "installed a file that is neither library, header, package file nor the viewer's: ${file}")
  endif()
endforeach()
if(NOT EXISTS ${prefix}/bin/zb_viewer)
  message(FATAL_ERROR "the viewer is not installed")
endif()

# The package files and the libraries' run paths refer to nothing of the source or build tree.
file(REAL_PATH ${BUILD_DIR} build_real)
file(REAL_PATH ${SOURCE_DIR} source_real)
find_program(READELF readelf)
foreach(file IN LISTS installed)
  set(text "")
  if(file MATCHES "\\.(cmake|pc)$")
    file(READ ${prefix}/${file} text)
  elseif(READELF AND (file MATCHES "\\.so$" OR file MATCHES "^bin/"))
    run(${READELF} -d ${prefix}/${file})
    set(text "${run_output}")
  endif()
  foreach(tree ${BUILD_DIR} ${build_real} ${SOURCE_DIR} ${source_real} ${staging})
    string(FIND "${text}" "${tree}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} refers to ${tree}")
    endif()
  endforeach()
endforeach()

# The host project knows the prefix and nothing else.
set(consumer ${WORK_DIR}/consumer)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${consumer} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build ${consumer})
file(STRINGS ${consumer}/CMakeCache.txt found REGEX "^zembrix_DIR:")
if(NOT found STREQUAL "zembrix_DIR:PATH=${prefix}/lib/cmake/zembrix")
  message(FATAL_ERROR "the host found another package: ${found}")
endif()
run(${consumer}/consumer)
message(STATUS "${run_output}")
# Without a display it says so in one line, rather than aborting inside Qt.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                        ${consumer}/consumer
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 1 OR NOT output MATCHES "^consumer: needs a display for its windows[^\n]*xvfb-run[^\n]*\n$")
  message(FATAL_ERROR "the consumer without a display ended with ${result}:\n${output}")
endif()

# The installed headers compile from the install: none needs a header that was left behind.
set(headers_project ${WORK_DIR}/headers)
file(GLOB_RECURSE headers RELATIVE ${prefix}/include/zembrix ${prefix}/include/zembrix/*.h)
set(includes "")
foreach(header IN LISTS headers)
  string(APPEND includes "#include \"${header}\"\n")
endforeach()
file(WRITE ${headers_project}/headers.cpp "${includes}")
file(WRITE ${headers_project}/CMakeLists.txt "cmake_minimum_required(VERSION 3.16)
project(zembrix_headers LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(zembrix REQUIRED)
add_library(headers OBJECT headers.cpp)
target_link_libraries(headers PRIVATE zembrix::calib zembrix::io zembrix::imgproc zembrix::ui zembrix::pose
                      zembrix::transport zembrix::version)
")
run(${CMAKE_COMMAND} -S ${headers_project} -B ${headers_project}/build -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build ${headers_project}/build)

# The plain libraries through pkg-config.
find_program(PKG_CONFIG pkg-config REQUIRED)
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig ${PKG_CONFIG} --cflags --libs zembrix)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
if(NOT CXX)
  set(CXX c++)
endif()
# At run time the host finds the libraries as the README says: through a run path to the
# package's libdir.
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig ${PKG_CONFIG} --variable=libdir zembrix)
string(STRIP "${run_output}" libdir)
run(${CXX} -std=c++17 ${SOURCE_DIR}/examples/consumer/plain_libraries.cpp ${flags}
    -Wl,-rpath,${libdir} -o ${WORK_DIR}/plain_libraries)
run(${WORK_DIR}/plain_libraries)
message(STATUS "${run_output}")

# The installed viewer, called from a folder of its own: it finds its plug-ins and its sample
# camera in the install, whose path it shows as its default, and a relative calibration path
# is the caller's.
set(elsewhere ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})
run_in(${elsewhere} ${prefix}/bin/zb_viewer --help)
string(FIND "${run_output}" "${prefix}/share/zembrix/fisheye_camera.xml" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed viewer's default camera is not the installed one:\n${run_output}")
endif()
run_in(${elsewhere} ${prefix}/bin/zb_viewer --frames 3)
file(COPY ${prefix}/share/zembrix/fisheye_camera.xml DESTINATION ${elsewhere})
run_in(${elsewhere} ${prefix}/bin/zb_viewer --calibration fisheye_camera.xml --frames 3)
