# Shared helpers for the subsystem targets.

# Warnings every target of ours is built with.
function(qnd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wnull-dereference)
  if(QND_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QND_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    # GCC's flow analysis sees the sanitizers' instrumentation as paths that leave
    # a std::optional<QString> unset, and would fail the build on warnings the
    # normal build, which checks the same code, does not give.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    # This compiler's runtime misreads the thread-local storage of libraries loaded
    # at run time, which crashes the leak check at exit (see the file).
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND QND_ASAN_MISREADS_DYNAMIC_TLS)
      target_sources(${target} PRIVATE ${QND_SANITIZER_DIR}/asan_default_options.cpp)
    endif()
  elseif(QND_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
    # Child programs started as copies, so that the sanitizer's records of the
    # thread that started them stay right (see the file).
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${QND_SANITIZER_DIR}/tsan_process_start.cpp)
    endif()
  endif()
endfunction()

# What a test process of a sanitized build runs with: every report fails the test
# (a thread-sanitizer report through its exit code, at the end, so that one run
# shows them all), and the suppressions of reports from inside Qt
# (scripts/sanitizers/, each with its reason) apply. The programs a test starts
# inherit them. Address errors and leaks fail a test by default; undefined
# behaviour only once told to halt. Each sanitizer needs one variable, set through
# ENVIRONMENT_MODIFICATION: test discovery passes a property one value only.
set(QND_SANITIZER_DIR ${CMAKE_SOURCE_DIR}/scripts/sanitizers)
# Runtimes from GCC 14 and Clang 17 on ask the allocator where a block of dynamic
# thread-local storage begins instead of guessing from its address.
set(QND_ASAN_MISREADS_DYNAMIC_TLS OFF)
if((CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
   OR (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 17))
  set(QND_ASAN_MISREADS_DYNAMIC_TLS ON)
endif()
set(QND_TEST_SANITIZER_PROPERTIES)
if(QND_SANITIZE)
  set(QND_TEST_SANITIZER_PROPERTIES ENVIRONMENT_MODIFICATION
    UBSAN_OPTIONS=set:print_stacktrace=1:halt_on_error=1)
elseif(QND_TSAN)
  # QProcess forks a helper that goes on running code after the fork: without
  # die_after_fork=0 the sanitizer ends every test that starts a program. Qt and
  # the system libraries are not built with the sanitizer: what their own code
  # does through malloc, free, memcpy and the like is ordered by their own
  # locks, which it cannot see, so only our code's calls are checked.
  set(QND_TEST_SANITIZER_PROPERTIES ENVIRONMENT_MODIFICATION
    TSAN_OPTIONS=set:die_after_fork=0:ignore_noninstrumented_modules=1:second_deadlock_stack=1:suppressions=${QND_SANITIZER_DIR}/tsan.supp:print_suppressions=0)
endif()

# Removes from the list in `var` the files whose path in the source tree ("/" and
# the path below the tree, as "/store/windows/X.cpp") matches one of the patterns.
# Matched below the tree only: a tree checked out in a folder named like a pattern
# ("/windows/") keeps its sources.
function(qnd_exclude_sources var)
  set(kept)
  foreach(file IN LISTS ${var})
    file(RELATIVE_PATH below ${CMAKE_SOURCE_DIR} ${file})
    set(excluded FALSE)
    foreach(ex IN LISTS ARGN)
      if("/${below}" MATCHES "${ex}")
        set(excluded TRUE)
      endif()
    endforeach()
    if(NOT excluded)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# A library made of every source in one subsystem folder (sub-folders included).
# Usage: qnd_subsystem_library(name [SHARED|STATIC] DIR dir LIBS ...)
function(qnd_subsystem_library name)
  cmake_parse_arguments(ARG "SHARED" "DIR" "LIBS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  qnd_exclude_sources(sources ${ARG_EXCLUDE})
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    # A subsystem folder without code yet (or with headers only) still names its target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  qnd_warnings(${name})
  qnd_use_library_pch(${name})
endfunction()

# One GoogleTest executable per test folder; every *_test.cpp in it is part of it.
# WITH_AVAHI runs each of its tests (and the listing of them) beside a private Avahi
# daemon of its own (scripts/with-avahi); such tests advertise and may take the data
# server's ports, so they run one at a time under one lock.
# Usage: qnd_test_suite(name DIR dir LIBS ... [WITH_AVAHI])
function(qnd_test_suite name)
  cmake_parse_arguments(ARG "WITH_AVAHI" "DIR" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp ${ARG_DIR}/*_fixture.cpp
       ${ARG_DIR}/*_fixture.h)
  qnd_exclude_sources(sources ${ARG_EXCLUDE})
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qnd_test_support GTest::gtest GTest::gmock)
  qnd_warnings(${name})
  # The readable failure messages for Qt values come with the precompiled header.
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/QtPrinters.h)
  else()
    target_precompile_headers(${name} REUSE_FROM qnd_test_pch)
  endif()
  set(avahi_properties)
  if(ARG_WITH_AVAHI)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/with-avahi)
    set(avahi_properties RESOURCE_LOCK qnd_data_server_ports)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ${QND_TEST_SANITIZER_PROPERTIES} ${avahi_properties}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    DISCOVERY_TIMEOUT 60)
endfunction()

# What every loadable plug-in shares: no "lib" prefix, built into `output_dir` (a
# folder of lib/qnd2/, whose lib/qnd2/libqnd_platform.so it finds one folder up),
# symbols hidden but for the plug-in entry points, and the project's warnings.
function(qnd_loadable_module_properties name output_dir)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${output_dir}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "\$ORIGIN/.."
    INSTALL_RPATH "\$ORIGIN/..")
  qnd_warnings(${name})
endfunction()

# A station driver: a Qt plug-in (MODULE library) built into the station plug-in
# folder, lib/qnd2/StationPlugins/, or into OUTPUT_DIR (another folder of lib/qnd2/)
# for a driver QND2 must never load, such as the tests' own. It links
# the driver interface, the driver skeleton and the platform library, nothing of
# QND2's own; LIBS adds the Qt modules it talks to its station through. Its symbols
# are hidden but for the plug-in entry points, so drivers that each carry the
# skeleton never bind to one another's copy. It finds lib/qnd2/libqnd_platform.so
# one folder up.
# Usage: qnd_station_driver(name DIR dir [OUTPUT_DIR dir] [LIBS ...] [EXCLUDE regex...])
function(qnd_station_driver name)
  cmake_parse_arguments(ARG "" "DIR;OUTPUT_DIR" "LIBS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${QND_STATION_PLUGIN_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  qnd_exclude_sources(sources ${ARG_EXCLUDE})
  add_library(${name} MODULE ${sources})
  target_link_libraries(${name} PRIVATE qnd_driver_skeleton qnd_driver_api qnd_platform ${ARG_LIBS})
  qnd_loadable_module_properties(${name} ${ARG_OUTPUT_DIR})
endfunction()

# An application plug-in: a Qt plug-in (MODULE library) built into the program's
# plug-in folder, lib/qnd2/QNDPlugIns/, or into OUTPUT_DIR (another folder of
# lib/qnd2/) for a plug-in QND2 must never load, such as the tests' own. It links
# the plug-in interface and the platform library, nothing of QND2's own; LIBS adds its
# code and the Qt modules it uses. Its symbols are hidden but for the plug-in entry
# points. It finds lib/qnd2/libqnd_platform.so one folder up.
# Usage: qnd_app_plugin(name DIR dir [OUTPUT_DIR dir] [LIBS ...] [DEFINES ...])
function(qnd_app_plugin name)
  cmake_parse_arguments(ARG "" "DIR;OUTPUT_DIR" "LIBS;DEFINES;SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${QND_APP_PLUGIN_DIR})
  endif()
  set(sources ${ARG_SOURCES})
  if(ARG_DIR)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
    list(APPEND sources ${dir_sources})
  endif()
  add_library(${name} MODULE ${sources})
  target_link_libraries(${name} PRIVATE qnd_app_plugin_api qnd_platform ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  qnd_loadable_module_properties(${name} ${ARG_OUTPUT_DIR})
endfunction()

# Precompiled headers. The Qt and standard headers that nearly every source includes
# are parsed once per build instead of once per source: the libraries share one
# precompiled header and the test suites another, each made by a small target of its
# own with the same compile options as its users. Every source still includes what it
# uses; the fuzz build, which turns them off (CMAKE_DISABLE_PRECOMPILE_HEADERS), shows
# a source that does not. The lists name headers only in angle brackets: the generated
# header then holds no path of this tree, so a clone elsewhere makes the same
# precompiled header and takes it, and every source that uses it, from the compiler
# cache.
set(QND_LIBRARY_PCH_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstdint> <functional> <memory> <optional>
  <string> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QList>
  <QMutex> <QObject> <QString> <QStringList>)

if(NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  add_library(qnd_library_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  # Qt Core only: a header made with another module's macro defined is refused by
  # every source built without it.
  target_link_libraries(qnd_library_pch PRIVATE Qt6::Core)
  target_precompile_headers(qnd_library_pch PRIVATE ${QND_LIBRARY_PCH_HEADERS})
  qnd_warnings(qnd_library_pch)
endif()

# The libraries' precompiled header for `target` (a static or shared library).
function(qnd_use_library_pch target)
  if(NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM qnd_library_pch)
  endif()
endfunction()

# Stops the configuration when `target` links Qt Widgets, directly or through any
# library it links: the layers below the windows draw and decide, and a widget
# class slipping into one of them would tie the controller to a display.
# Called once every target exists.
function(qnd_require_no_widgets target)
  # Breadth first, remembering which target first brought each link in.
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    string(MAKE_C_IDENTIFIER "${current}" id)
    if(current STREQUAL "Qt6::Widgets")
      message(FATAL_ERROR "${target} links Qt Widgets through ${via_${id}}: move the widget "
        "code into a target of the windows' layer")
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    set(links)
    foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${current} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "\\$<" OR link IN_LIST seen)
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${link}" link_id)
      if(NOT DEFINED via_${link_id})
        set(via_${link_id} ${current})
      endif()
      list(APPEND queue ${link})
    endforeach()
  endwhile()
endfunction()
