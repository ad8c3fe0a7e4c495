# Installs the build into a fresh prefix and checks that the program, the
# manual, the desktop entry and the icon are where the desktop expects them:
#   cmake -DBUILD=<build> -DPREFIX=<prefix> -P InstallTest.cmake
file(REMOVE_RECURSE "${PREFIX}")
# The list of installed files that an earlier "sudo cmake --install" left
# behind belongs to root; removing it lets this install write its own.
file(REMOVE "${BUILD}/install_manifest.txt")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
foreach(file
    "bin/nimbara"
    "share/nimbara/KYR Labs Nimbara Software Manual.pdf"
    "share/applications/nimbara.desktop"
    "share/icons/hicolor/scalable/apps/nimbara.svg")
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "missing after install: ${file}")
  endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/nimbara" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bin/nimbara is not executable")
endif()
execute_process(COMMAND desktop-file-validate "${PREFIX}/share/applications/nimbara.desktop"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${rc} ${out}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
