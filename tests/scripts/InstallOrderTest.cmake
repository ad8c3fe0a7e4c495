# The two installs of docs/desktop.md, for the machine and for the user, one after the
# other in both orders into temporary prefixes: each works after the other, and
# each leaves in its prefix a readable list of exactly its own files, by which
# it can be removed again. Where the test cannot use root, a manifest in the
# build folder that the caller may not write stands for the one root left.
#   cmake -DBUILD=<build> -DPREFIX=<folder> -P InstallOrderTest.cmake

cmake_minimum_required(VERSION 3.25)
set(manifest "${BUILD}/install_manifest.txt")
set(record "share/nimbara/install_manifest.txt")

function(install_into prefix)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --strip --prefix "${prefix}"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} failed: ${err}")
  endif()
endfunction()

# The record lists the prefix's program and manual and nothing outside it.
function(check_record prefix)
  if(NOT EXISTS "${prefix}/${record}")
    message(FATAL_ERROR "no record of the install in ${prefix}/${record}")
  endif()
  file(STRINGS "${prefix}/${record}" files)
  foreach(wanted "${prefix}/bin/nimbara" "${prefix}/${record}"
                 "${prefix}/share/nimbara/KYR Labs Nimbara Software Manual.pdf")
    if(NOT wanted IN_LIST files)
      message(FATAL_ERROR "${prefix}/${record} does not list ${wanted}")
    endif()
  endforeach()
  foreach(file IN LISTS files)
    string(FIND "${file}" "${prefix}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "${prefix}/${record} lists a file outside its prefix: ${file}")
    endif()
  endforeach()
  execute_process(COMMAND stat -c %a "${prefix}/${record}" OUTPUT_VARIABLE mode
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "644")
    message(FATAL_ERROR "${prefix}/${record} has mode ${mode}, not 644")
  endif()
endfunction()

# The build folder's manifest as an install by root leaves it.
function(leave_manifest_of_root)
  file(WRITE "${manifest}" "/usr/local/bin/nimbara\n")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(uid STREQUAL "0")
    execute_process(COMMAND chown 0:0 "${manifest}")
  endif()
  file(CHMOD "${manifest}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
endfunction()

# Removing by the record, as docs/desktop.md says, leaves no file in the prefix.
function(remove_by_record prefix)
  execute_process(COMMAND sh -c "xargs -d '\\n' rm -f < \"$1\"" _ "${prefix}/${record}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "removing by ${prefix}/${record}: ${err}")
  endif()
  file(GLOB_RECURSE left "${prefix}/*")
  if(left)
    message(FATAL_ERROR "left after removal: ${left}")
  endif()
endfunction()

set(machine "${PREFIX}/machine")
set(user "${PREFIX}/user home/.local")
foreach(order "machine;user" "user;machine")
  file(REMOVE_RECURSE "${PREFIX}")
  file(REMOVE "${manifest}")
  foreach(which IN LISTS order)
    if(which STREQUAL "user")
      leave_manifest_of_root()
    endif()
    install_into("${${which}}")
    file(STRINGS "${manifest}" built)
    if(NOT "${${which}}/bin/nimbara" IN_LIST built)
      message(FATAL_ERROR "the build's manifest does not list the last install: ${built}")
    endif()
  endforeach()
  check_record("${machine}")
  check_record("${user}")
  remove_by_record("${machine}")
  remove_by_record("${user}")
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
