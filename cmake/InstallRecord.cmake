# Runs last in every `cmake --install`. Each install keeps the list of what it
# put where in its own prefix (share/nimbara/install_manifest.txt), so that an
# install for the user and one for the machine each know their files whatever
# their order; `xargs -d '\n' rm -f < <that list>` removes them. The build
# folder's install_manifest.txt, which CMake writes after this, is removed
# first: one left by an install as root would belong to root, and the next
# install by the user could not write it.
#   NIMBARA_RECORD: the record's path below the prefix
set(record "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${NIMBARA_RECORD}")
set(files ${CMAKE_INSTALL_MANIFEST_FILES} "${record}")
list(REMOVE_DUPLICATES files)
list(JOIN files "\n" text)
file(WRITE "${record}" "${text}\n")
file(CHMOD "${record}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
message(STATUS "Installed files are listed in: ${record}")
file(REMOVE "${NIMBARA_BUILD_DIR}/install_manifest.txt")
