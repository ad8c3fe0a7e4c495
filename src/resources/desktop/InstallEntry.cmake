# Run by `cmake --install`: installs the menu entry with the installed
# program's full path in Exec. A plain "nimbara" starts nothing after
# `cmake --install build --prefix ~/.local` until the next login, because the
# session puts ~/.local/bin on its PATH only when the folder existed at login;
# and the prefix is known only now, as --prefix overrides the configured one.
# In: NIMBARA_ENTRY (the entry with Exec=nimbara), NIMBARA_BINDIR and
# NIMBARA_APPLICATIONS (relative to the prefix, or absolute).
foreach(dir NIMBARA_BINDIR NIMBARA_APPLICATIONS)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()

# Exec's quoting: a path with other than plain characters goes in double
# quotes with " ` $ \ escaped, and backslashes are escaped once more for the
# key file; a percent sign is doubled in any case.
set(exec "${NIMBARA_BINDIR}/nimbara")
string(REPLACE "%" "%%" exec "${exec}")
if(NOT exec MATCHES "^[A-Za-z0-9/._+%-]+$")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "\"${exec}\"")
endif()

file(READ "${NIMBARA_ENTRY}" entry)
string(REPLACE "\nExec=nimbara\n" "\nExec=${exec}\n" installed "${entry}")
if(installed STREQUAL entry)
  message(FATAL_ERROR "${NIMBARA_ENTRY} has no line Exec=nimbara")
endif()

set(file "$ENV{DESTDIR}${NIMBARA_APPLICATIONS}/nimbara.desktop")
message(STATUS "Installing: ${file}")
file(WRITE "${file}" "${installed}")
file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
