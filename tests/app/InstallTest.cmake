# Installs the build as docs/desktop.md says (`cmake --install build --strip
# --prefix <prefix>`) into fresh prefixes and checks what the desktop finds:
# the program, stripped (the build's own keeps its debug information), the
# manual, the icon, and a menu entry that starts the installed program at once
# with `gio launch`, while the prefix's bin folder is not on the PATH; one
# prefix's path needs quoting in Exec. Then the removal in docs/desktop.md for ~/.local,
# run as it stands with HOME above the prefix, leaves no file or folder of the
# install, and keeps a database in the data folder that shares its place.
#   cmake -DBUILD=<build> -DPROGRAM=<the build's program> -DREADELF=<readelf>
#         -DGUIDE=<docs/desktop.md> -DPREFIX=<folder> -P InstallTest.cmake

function(has_debug_info program result)
  execute_process(COMMAND "${READELF}" -S --wide "${program}" OUTPUT_VARIABLE sections
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf ${program} failed: ${rc}")
  endif()
  string(FIND "${sections}" " .debug_info " at)
  if(at EQUAL -1)
    set(${result} FALSE PARENT_SCOPE)
  else()
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

has_debug_info("${PROGRAM}" debug)
if(NOT debug)
  message(FATAL_ERROR "the build's program has no debug information: ${PROGRAM}")
endif()

# The removal in docs/desktop.md: one line for ~/.local, the same with sudo for /usr/local.
file(STRINGS "${GUIDE}" removal REGEX "^xargs .*install_manifest")
file(STRINGS "${GUIDE}" removal_as_root REGEX "^sudo xargs .*install_manifest")
list(LENGTH removal count)
if(NOT count EQUAL 1 OR NOT removal MATCHES "~/.local/share/nimbara/install_manifest.txt")
  message(FATAL_ERROR "docs/desktop.md gives no one removal for ~/.local: ${removal}")
endif()
string(REPLACE "~/.local" "/usr/local" expected "${removal}")
string(REPLACE "&& " "&& sudo " expected "sudo ${expected}")
if(NOT removal_as_root STREQUAL expected)
  message(FATAL_ERROR "the removal in docs/desktop.md as root differs: ${removal_as_root}")
endif()

foreach(home "${PREFIX}/plain" "${PREFIX}/with space")
  set(prefix "${home}/.local")
  file(REMOVE_RECURSE "${home}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --strip --prefix "${prefix}"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${err}")
  endif()
  foreach(file
      "bin/nimbara"
      "share/nimbara/KYR Labs Nimbara Software Manual.pdf"
      "share/applications/nimbara.desktop"
      "share/icons/hicolor/scalable/apps/nimbara.svg")
    if(NOT EXISTS "${prefix}/${file}")
      message(FATAL_ERROR "missing after install: ${file}")
    endif()
  endforeach()
  set(program "${prefix}/bin/nimbara")
  execute_process(COMMAND test -x "${program}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bin/nimbara is not executable")
  endif()
  has_debug_info("${program}" debug)
  if(debug)
    message(FATAL_ERROR "the installed program is not stripped: ${program}")
  endif()
  set(entry "${prefix}/share/applications/nimbara.desktop")
  execute_process(COMMAND desktop-file-validate "${entry}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${rc} ${out}")
  endif()

  # A stand-in for the installed program notes its start, so that no window
  # opens; the entry must find it by its path alone.
  file(WRITE "${program}" "#!/bin/sh\nprintf '%s' \"$0\" >\"$0.started\"\n")
  execute_process(COMMAND env -i PATH=/usr/bin:/bin "HOME=${home}" gio launch "${entry}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gio launch ${entry}: ${rc} ${out}")
  endif()
  # gio starts the program and returns; wait for the stand-in's note.
  foreach(i RANGE 300)
    if(EXISTS "${program}.started")
      break()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.1)
  endforeach()
  if(NOT EXISTS "${program}.started")
    message(FATAL_ERROR "gio launch ${entry} did not start ${program}")
  endif()
  file(READ "${program}.started" started)
  if(NOT started STREQUAL program)
    message(FATAL_ERROR "the entry started ${started}, not ${program}")
  endif()
  file(REMOVE "${program}.started")

  # One install's data folder, the same as its share/nimbara, holds a database.
  set(database "share/nimbara/Common Files/KyrDB30/kyr.s3db")
  if(home MATCHES "space")
    file(WRITE "${prefix}/${database}" "members")
  endif()
  execute_process(COMMAND env "HOME=${home}" sh -c "${removal}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the removal in docs/desktop.md failed: ${rc} ${err}")
  endif()
  file(GLOB_RECURSE left RELATIVE "${prefix}" LIST_DIRECTORIES true "${prefix}/*")
  set(expected "bin;share;share/applications;share/icons;share/icons/hicolor;share/icons/hicolor/scalable"
      "share/icons/hicolor/scalable/apps")
  if(home MATCHES "space")
    file(READ "${prefix}/${database}" kept)
    if(NOT kept STREQUAL "members")
      message(FATAL_ERROR "the removal took the database in the data folder")
    endif()
    list(APPEND expected "share/nimbara" "share/nimbara/Common Files" "share/nimbara/Common Files/KyrDB30"
         "${database}")
  endif()
  list(SORT left)
  list(SORT expected)
  if(NOT left STREQUAL expected)
    message(FATAL_ERROR "after the removal in docs/desktop.md ${prefix} holds: ${left}")
  endif()
  file(REMOVE_RECURSE "${home}")
endforeach()
