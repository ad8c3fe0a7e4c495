# The run command's build, configured without the tests as scripts/build.sh
# does it: it needs none of the tests' tools (GoogleTest and Python are kept
# from being found, and the openssl and xvfb-run commands are not looked for),
# and it has the program and its manual among its targets but no test program
# and no benchmark.
#   cmake -DSOURCE=<project> -DBUILD=<folder> -DGENERATOR=<generator>
#         -DMAKE_PROGRAM=<ninja> -P ProgramBuildTest.cmake

cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${BUILD}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BUILD}" -G "${GENERATOR}"
                        -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DNIMBARA_TESTS=OFF
                        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the program's build without the tests could not be configured: ${err}")
endif()

file(STRINGS "${BUILD}/CMakeCache.txt" looked_for REGEX "^(XVFB_RUN|OPENSSL_TOOL|GTest_DIR|Python3_EXECUTABLE)[:=]")
if(looked_for)
  message(FATAL_ERROR "the program's build looked for the tests' tools: ${looked_for}")
endif()

execute_process(COMMAND "${MAKE_PROGRAM}" -C "${BUILD}" -t targets all
                OUTPUT_VARIABLE targets RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${MAKE_PROGRAM} could not list the targets of ${BUILD}")
endif()
foreach(wanted "src/app/nimbara:" "manual:")
  string(FIND "${targets}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the program's build has no target ${wanted}")
  endif()
endforeach()
string(REGEX MATCHALL "[^\n]*(_tests|_bench):[^\n]*" unwanted "${targets}")
if(unwanted)
  message(FATAL_ERROR "the program's build has test targets: ${unwanted}")
endif()
file(REMOVE_RECURSE "${BUILD}")
