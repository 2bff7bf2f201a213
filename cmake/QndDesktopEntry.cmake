# Run by `cmake --install` (and cpack) for each desktop entry: writes the entry with
# the programs' installed folder in its Exec line. Given QND_ENTRY_TEMPLATE,
# QND_ENTRY_NAME, QND_ENTRY_BINDIR and QND_ENTRY_DATADIR; CMAKE_INSTALL_PREFIX and
# DESTDIR are the install's own.

set(bindir "${CMAKE_INSTALL_PREFIX}/${QND_ENTRY_BINDIR}")
# Inside a quoted Exec argument these would need two layers of escapes; no
# sensible prefix holds them.
if(bindir MATCHES "[\"`$\\%]")
  message(FATAL_ERROR "The install prefix '${CMAKE_INSTALL_PREFIX}' holds one of \" ` $ \\ %, "
    "which a desktop entry's Exec line cannot name: choose another prefix")
endif()
file(READ "${QND_ENTRY_TEMPLATE}" entry)
# Quoted whole, so that a prefix with spaces still names one program.
string(REGEX REPLACE "Exec=@QND_BINDIR@/([^\n]*)" "Exec=\"${bindir}/\\1\"" entry "${entry}")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QND_ENTRY_DATADIR}/applications/${QND_ENTRY_NAME}")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
