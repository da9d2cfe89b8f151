# The proof that an install works for a host: install the build into a fresh prefix, move the
# prefix elsewhere, then build and run the host project examples/consumer against it with
# find_package alone, compile every installed header, and build and run a host of the plain
# libraries with pkg-config's flags alone.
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

file(REMOVE_RECURSE ${WORK_DIR})
set(staging ${WORK_DIR}/staging)
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${staging})
# An installed tree holds no path to where it was installed from, nor to its first place.
file(RENAME ${staging} ${prefix})

# Neither tests nor benchmarks are installed: the tree holds libraries, headers and package files.
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
foreach(file IN LISTS installed)
  if(NOT file MATCHES "\\.(h|so|dylib|dll|lib|cmake|pc)$")
    message(FATAL_ERROR "installed a file that is neither library, header nor package file: ${file}")
  endif()
endforeach()

# The package files and the libraries' run paths refer to nothing of the source or build tree.
file(REAL_PATH ${BUILD_DIR} build_real)
file(REAL_PATH ${SOURCE_DIR} source_real)
find_program(READELF readelf)
foreach(file IN LISTS installed)
  set(text "")
  if(file MATCHES "\\.(cmake|pc)$")
    file(READ ${prefix}/${file} text)
  elseif(READELF AND file MATCHES "\\.so$")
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
run(${CXX} -std=c++17 ${SOURCE_DIR}/examples/consumer/plain_libraries.cpp ${flags}
    -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/plain_libraries)
run(${WORK_DIR}/plain_libraries)
message(STATUS "${run_output}")
