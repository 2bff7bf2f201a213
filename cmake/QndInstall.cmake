# The installed tree and the Debian package made from it. Included once every
# program, driver and plug-in target exists.
#
# The installed tree looks like the build tree: the programs in bin/, the private
# libraries and the plug-in folders in lib/qnd2/, the resources in share/qnd2/. The
# programs find everything relative to their own bin/ (platform/Paths.cpp) and
# their libraries through an $ORIGIN-relative RUNPATH, so the tree can be installed
# under any prefix and moved whole afterwards (only the desktop entries name the
# prefix: they start the programs by their full path).

# lib/ is where the RUNPATHs and platform/Paths.cpp look, relative to bin/: a
# multiarch or lib64 folder would leave the programs without their plug-ins.
set(CMAKE_INSTALL_LIBDIR lib CACHE PATH "Object code libraries (must be lib)")
include(GNUInstallDirs)
foreach(dir IN ITEMS BINDIR:bin LIBDIR:lib DATADIR:share)
  string(REPLACE ":" ";" pair ${dir})
  list(GET pair 0 var)
  list(GET pair 1 expected)
  if(NOT CMAKE_INSTALL_${var} STREQUAL expected)
    message(FATAL_ERROR "CMAKE_INSTALL_${var} is '${CMAKE_INSTALL_${var}}': the programs find "
      "their libraries, plug-ins and resources relative to bin/ only in ${expected}/")
  endif()
endforeach()

# What the program's own text says its version is.
file(STRINGS ${CMAKE_SOURCE_DIR}/platform/ProgramVersion.h QND_VERSION_LINE
  REGEX "kVersion = [0-9.]+")
if(NOT QND_VERSION_LINE MATCHES "kVersion = ([0-9.]+)")
  message(FATAL_ERROR "platform/ProgramVersion.h names no kVersion")
endif()
set(QND_PROGRAM_VERSION ${CMAKE_MATCH_1})

# ---- Programs, the platform library and the plug-ins ----

install(TARGETS QND2 QNDClient QNDImporter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The libraries only the suite's own programs and plug-ins use: unversioned, so
# they live in the suite's own folder, never in the system's library folder.
install(TARGETS qnd_platform LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/qnd2)
# Movies and cameras on FFmpeg, loaded by the programs at their first use.
install(TARGETS qnd_ffmpeg LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/qnd2)

# Every plug-in built into the product's plug-in folders, and none of the tests'
# (those are built into folders of their own, which QND2 never looks in).
function(qnd_collect_plugins dir out_station out_app)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "MODULE_LIBRARY")
      continue()
    endif()
    get_target_property(output ${target} LIBRARY_OUTPUT_DIRECTORY)
    if(output STREQUAL QND_STATION_PLUGIN_DIR)
      list(APPEND ${out_station} ${target})
    elseif(output STREQUAL QND_APP_PLUGIN_DIR)
      list(APPEND ${out_app} ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qnd_collect_plugins(${subdir} ${out_station} ${out_app})
  endforeach()
  set(${out_station} ${${out_station}} PARENT_SCOPE)
  set(${out_app} ${${out_app}} PARENT_SCOPE)
endfunction()
set(QND_STATION_PLUGINS)
set(QND_APP_PLUGINS)
qnd_collect_plugins(${CMAKE_SOURCE_DIR} QND_STATION_PLUGINS QND_APP_PLUGINS)
install(TARGETS ${QND_STATION_PLUGINS}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/qnd2/StationPlugins)
install(TARGETS ${QND_APP_PLUGINS} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/qnd2/QNDPlugIns)

# ---- Resources ----

# The decoder tools, the relauncher and the import script keep their run bit.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/share/qnd2/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qnd2
  USE_SOURCE_PERMISSIONS
  PATTERN __pycache__ EXCLUDE)
install(FILES ${QND_SHARE_DIR}/Documentation/QMD0101-QNDTechnicalManual.pdf
  DESTINATION ${CMAKE_INSTALL_DATADIR}/qnd2/Documentation)
# The licence in Debian's copyright format, and the changelog Debian's policy asks
# of a package (compressed, as the policy wants it; -n keeps no time stamp in it),
# where the package's documents belong.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmoor-nimbus-desk)
find_program(QND_GZIP gzip REQUIRED)
# Dated by the build, or by SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP QND_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(QND_PACKAGE_CONTACT "Quillmoor <support@quillmoor.example>")
set(QND_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${QND_CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${QND_CHANGELOG}.gz
  COMMAND ${QND_GZIP} -9 -n -f -k ${QND_CHANGELOG}
  DEPENDS ${QND_CHANGELOG}
  VERBATIM)
add_custom_target(qnd_changelog ALL DEPENDS ${QND_CHANGELOG}.gz)
install(FILES ${QND_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmoor-nimbus-desk)
# A manual page for each program, compressed as Debian's policy wants them.
set(QND_MAN_OUTPUTS)
foreach(program IN ITEMS QND2 QNDClient QNDImporter)
  set(page ${CMAKE_BINARY_DIR}/packaging/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/man/${program}.1
      ${CMAKE_BINARY_DIR}/packaging/man/${program}.1
    COMMAND ${QND_GZIP} -9 -n -f ${CMAKE_BINARY_DIR}/packaging/man/${program}.1
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/${program}.1
    VERBATIM)
  list(APPEND QND_MAN_OUTPUTS ${page})
endforeach()
add_custom_target(qnd_man_pages ALL DEPENDS ${QND_MAN_OUTPUTS})
install(FILES ${QND_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where D-Bus tools and IDEs look up an interface by its name.
install(FILES
  ${CMAKE_SOURCE_DIR}/share/qnd2/dbus-1/interfaces/com.quillmoor.qnd.QND2.Scripting.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/interfaces)

# ---- Desktop integration ----

set(QND_DESKTOP_SOURCE ${CMAKE_SOURCE_DIR}/desktop)
set(QND_DESKTOP_IDS com.quillmoor.qnd.QND2 com.quillmoor.qnd.QNDClient
  com.quillmoor.qnd.QNDImporter)

# The icons: drawn as SVG, rendered into the sizes desktops ask the hicolor theme for.
find_program(QND_RSVG_CONVERT rsvg-convert)
if(NOT QND_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian: librsvg2-bin) renders the programs' icons: "
    "run scripts/install-deps")
endif()
set(QND_ICON_DIR ${CMAKE_BINARY_DIR}/desktop/icons/hicolor)
set(QND_ICON_OUTPUTS)
foreach(id IN LISTS QND_DESKTOP_IDS)
  set(svg ${QND_DESKTOP_SOURCE}/icons/${id}.svg)
  foreach(size IN ITEMS 16 22 24 32 48 64 128 256 512)
    set(png ${QND_ICON_DIR}/${size}x${size}/apps/${id}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QND_ICON_DIR}/${size}x${size}/apps
      COMMAND ${QND_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
      DEPENDS ${svg}
      VERBATIM)
    list(APPEND QND_ICON_OUTPUTS ${png})
  endforeach()
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
add_custom_target(qnd_icons ALL DEPENDS ${QND_ICON_OUTPUTS})
install(DIRECTORY ${QND_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
  FILES_MATCHING PATTERN "*.png")

# The desktop entries start the programs by their installed path, known only when
# installing (cmake --install --prefix, or the package's /usr).
foreach(id IN LISTS QND_DESKTOP_IDS)
  install(CODE "
    set(QND_ENTRY_TEMPLATE \"${QND_DESKTOP_SOURCE}/${id}.desktop.in\")
    set(QND_ENTRY_NAME \"${id}.desktop\")
    set(QND_ENTRY_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(QND_ENTRY_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/QndDesktopEntry.cmake\")")
endforeach()
install(FILES ${QND_DESKTOP_SOURCE}/com.quillmoor.qnd.QND2.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# ---- The Debian package: cpack -G DEB in the build folder ----

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmoor-nimbus-desk)
set(CPACK_PACKAGE_VERSION ${QND_PROGRAM_VERSION})
set(CPACK_PACKAGE_VENDOR Quillmoor)
set(CPACK_PACKAGE_CONTACT ${QND_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal weather-station suite")
set(CPACK_PACKAGE_DESCRIPTION
  "QND2 runs unattended beside a weather station: it reads the station through
its driver plug-ins, stores a sample on a fixed schedule, keeps statistics and
records, shows the current conditions on gauges and publishes them. QNDClient
shows the gauges of a QND2 elsewhere on the network; QNDImporter imports
weather data files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Packages carry no debug information: it names the folder the build ran in.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quillmoor.example/qnd/")
# The libraries come from dpkg-shlibdeps, run by packaging/PackageDepends.cmake
# (which says why not by CPack itself). Named here are what it cannot see: the
# programs QND2 runs as child processes (python3 for the decoder tools, the
# relauncher and the import script, curl for the uploads) and the Qt plug-ins loaded
# at run time (the desktop's window system, the TIFF writer of the desktop picture
# and the imagery). Without the Avahi daemon the data server is not announced and
# QNDClient finds nothing, but the rest works.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/PackageDepends.cmake)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, curl, qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon")
include(CPack)
