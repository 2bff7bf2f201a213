# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once the package's files are staged: the
# package's library dependencies, found by dpkg-shlibdeps as CPack's own scan would
# find them, put before the dependencies named in CPACK_DEBIAN_PACKAGE_DEPENDS.
#
# CPack's own scan (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) stays off because it comes with
# maintainer scripts that run ldconfig whenever a library lies in a folder directly
# below /usr/lib. The suite's libraries are private, in /usr/lib/qnd2, found by the
# programs through their RUNPATH; ldconfig has nothing to do for them, and Debian's
# policy wants no ldconfig call in a package's scripts.

set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(prefix "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}")
find_program(QND_SHLIBDEPS dpkg-shlibdeps REQUIRED)
find_program(QND_FILE file REQUIRED)

# Every dynamically linked ELF file: the programs, the private libraries, the plug-ins.
file(GLOB_RECURSE candidates LIST_DIRECTORIES false RELATIVE "${stage}"
  "${prefix}/bin/*" "${prefix}/lib/*")
set(binaries)
foreach(candidate IN LISTS candidates)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${QND_FILE} -b "${candidate}"
    WORKING_DIRECTORY "${stage}" OUTPUT_VARIABLE kind RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "PackageDepends: 'file ${candidate}' failed")
  endif()
  if(kind MATCHES "ELF.*dynamically linked")
    list(APPEND binaries "${candidate}")
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "PackageDepends: no program or library in ${prefix}")
endif()

# dpkg-shlibdeps wants a source package's control file, and finds the package's
# root (for $ORIGIN in the RUNPATHs) by its DEBIAN folder; both go again afterwards.
file(WRITE "${stage}/debian/control" "")
file(MAKE_DIRECTORY "${stage}/DEBIAN")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${QND_SHLIBDEPS} --ignore-missing-info -O ${binaries}
  WORKING_DIRECTORY "${stage}"
  OUTPUT_VARIABLE found ERROR_VARIABLE complaints RESULT_VARIABLE failed
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${stage}/debian" "${stage}/DEBIAN")
if(failed OR NOT found MATCHES "shlibs:Depends=(.+)")
  message(FATAL_ERROR "PackageDepends: dpkg-shlibdeps found no dependencies:\n${complaints}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message(STATUS "PackageDepends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
