# nimbara_add_test(<name> LABEL <label> SOURCES <files...> LIBS <libs...>
#                  [PROPERTIES <test properties...>])
# One GoogleTest executable; every test in it carries the CTest label of its folder,
# so that `ctest -L db` runs one subsystem.
find_package(GTest REQUIRED)
include(GoogleTest)

# Every test runs with a home and XDG folders of its own in the build folder:
# Qt (the file dialog's history in QtProject.conf, the font cache), the sound
# system (its cookie in ~/.config/pulse) and the program itself then write
# nothing into the user's folders, and no test sees the user's settings,
# keyring or sound server. ctest reads this script before it starts any test
# and passes the environment to all of them, also to those that set an
# ENVIRONMENT of their own (a list there does not survive test discovery).
set(NIMBARA_TEST_HOME ${PROJECT_BINARY_DIR}/test-home)
set(NIMBARA_TEST_HOME_SCRIPT ${PROJECT_BINARY_DIR}/NimbaraTestHome.cmake)
file(CONFIGURE OUTPUT ${NIMBARA_TEST_HOME_SCRIPT} @ONLY CONTENT [[
set(home "@NIMBARA_TEST_HOME@")
set(ENV{HOME} "${home}")
set(ENV{XDG_CONFIG_HOME} "${home}/.config")
set(ENV{XDG_DATA_HOME} "${home}/.local/share")
set(ENV{XDG_STATE_HOME} "${home}/.local/state")
set(ENV{XDG_CACHE_HOME} "${home}/.cache")
set(ENV{XDG_RUNTIME_DIR} "${home}/runtime")
unset(ENV{DBUS_SESSION_BUS_ADDRESS})
file(MAKE_DIRECTORY "${home}/.config" "${home}/.local/share" "${home}/.local/state"
     "${home}/.cache" "${home}/runtime")
# Qt ignores a runtime folder that others may enter.
file(CHMOD "${home}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
]])

# Gives the tests of the calling folder the test home (also when ctest runs
# in that folder alone).
function(nimbara_use_test_home)
  get_property(scripts DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  if(NOT NIMBARA_TEST_HOME_SCRIPT IN_LIST scripts)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${NIMBARA_TEST_HOME_SCRIPT})
  endif()
endfunction()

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
  nimbara_use_test_home()
endfunction()

# nimbara_add_xvfb_test(NAME <test> TARGET <program> LABEL <label> SCREEN <WxH>
#                       [PICTURES] [ARGS <program arguments...>])
# A test under a real X server (xvfb-run), for what only a real window shows:
# mouse clicks, window sizes, pictures. PICTURES saves them into the build folder.
# Without xvfb-run the test is left out.
find_program(XVFB_RUN xvfb-run)
function(nimbara_add_xvfb_test)
  cmake_parse_arguments(T "PICTURES" "NAME;TARGET;LABEL;SCREEN" "ARGS" ${ARGN})
  if(NOT XVFB_RUN)
    return()
  endif()
  add_test(NAME ${T_NAME}
           COMMAND ${XVFB_RUN} -a -s "-screen 0 ${T_SCREEN}x24" $<TARGET_FILE:${T_TARGET}> ${T_ARGS})
  set(environment "QT_QPA_PLATFORM=xcb")
  if(T_PICTURES)
    list(APPEND environment "NIMBARA_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${environment}")
endfunction()
