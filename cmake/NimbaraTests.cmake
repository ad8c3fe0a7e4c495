# nimbara_add_test(<name> LABEL <label> SOURCES <files...> LIBS <libs...>
#                  [PROPERTIES <test properties...>])
# One GoogleTest executable; every test in it carries the CTest label of its folder,
# so that `ctest -L db` runs one subsystem.
find_package(GTest REQUIRED)
include(GoogleTest)

function(nimbara_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # NO_PRETTY_VALUES keeps parameterised tests under their generated names, so
  # the names stay the same from one run to the next.
  gtest_discover_tests(${name} NO_PRETTY_VALUES
    PROPERTIES LABELS ${T_LABEL}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ${T_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
endfunction()
