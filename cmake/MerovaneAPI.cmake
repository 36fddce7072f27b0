# One helper per deliverable kind, so that a package is a few lines of CMake:
#   merovane_add_library(Name SOURCES ... DEPENDS ... [QT Core Widgets ...])
#   merovane_add_plugin(Name FOLDER modules|plugins SOURCES ... DEPENDS ...)
#   merovane_add_executable(Name SOURCES ... DEPENDS ...)
#   merovane_add_test(Name SOURCES ... DEPENDS ... [FIXTURES pg] [LABELS ...])
# Every helper stops at arguments it does not know.
#
# The build tree has the shape of an installed program:
#   bin/Merovane, bin/lib*.so (shared libraries), bin/modules/, bin/plugins/, bin/Data/

include_guard(GLOBAL)

set(MEROVANE_BIN_DIR "${CMAKE_BINARY_DIR}/bin")
set(MEROVANE_DATA_DIR "${MEROVANE_BIN_DIR}/Data")
set(MEROVANE_TEST_BIN_DIR "${CMAKE_BINARY_DIR}/tests")

function(_merovane_check_args fn)
  if(ARGN)
    message(FATAL_ERROR "${fn}: unknown arguments: ${ARGN}")
  endif()
endfunction()

# Common settings of every target of the project.
function(_merovane_common target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES
    CXX_EXTENSIONS OFF
    AUTOMOC ON)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wno-unused-parameter -Werror=return-type -Werror=non-virtual-dtor)
endfunction()

# The package's include folder: src/ and every folder below it, so that units
# are included by their own name ("StrTools.h").
function(_merovane_includes target)
  set(src "${CMAKE_CURRENT_SOURCE_DIR}/src")
  if(EXISTS "${src}")
    target_include_directories(${target} PUBLIC "${src}")
    file(GLOB_RECURSE _dirs LIST_DIRECTORIES true "${src}/*")
    foreach(d IN LISTS _dirs)
      if(IS_DIRECTORY "${d}")
        target_include_directories(${target} PUBLIC "${d}")
      endif()
    endforeach()
  else()
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
endfunction()

function(_merovane_link target)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^Qt6?::" OR TARGET ${dep})
      target_link_libraries(${target} PUBLIC ${dep})
    elseif(TARGET Qt6::${dep})
      target_link_libraries(${target} PUBLIC Qt6::${dep})
    else()
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

# Shared library linked by the program and by packages (Balderin, Sorvane, ...).
# It provides <Name>PackageInit() and <Name>PackageFini(), which main() runs.
function(merovane_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "" "SOURCES;DEPENDS;RESOURCES")
  _merovane_check_args(merovane_add_library ${A_UNPARSED_ARGUMENTS})
  add_library(${name} SHARED ${A_SOURCES} ${A_RESOURCES})
  _merovane_common(${name})
  _merovane_includes(${name})
  _merovane_link(${name} ${A_DEPENDS})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${MEROVANE_BIN_DIR}"
    RUNTIME_OUTPUT_DIRECTORY "${MEROVANE_BIN_DIR}"
    BUILD_RPATH "$ORIGIN"
    MEROVANE_KIND library)
  target_link_options(${name} PRIVATE "LINKER:--no-undefined")
endfunction()

# A package that the program finds on disk and loads at start-up, from
# bin/<FOLDER>/<Name>.so. The helper generates the package's descriptor
# (name, packages it requires, init and fini) and its information block
# (name, description, version), which the plug-in manager reads from the file
# without loading it. The package's sources define
#   void <Name>PackageInit();   void <Name>PackageFini();
# DESCRIPTION is the package's one-line description (German, shown to users).
# OUTPUT_DIRECTORY puts the file elsewhere (test packages).
function(merovane_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "FOLDER;OUTPUT_DIRECTORY;DESCRIPTION" "SOURCES;DEPENDS;RESOURCES")
  _merovane_check_args(merovane_add_plugin ${A_UNPARSED_ARGUMENTS})
  if(A_OUTPUT_DIRECTORY)
    set(outdir "${A_OUTPUT_DIRECTORY}")
  elseif(A_FOLDER STREQUAL "modules" OR A_FOLDER STREQUAL "plugins")
    set(outdir "${MEROVANE_BIN_DIR}/${A_FOLDER}")
  else()
    message(FATAL_ERROR "merovane_add_plugin(${name}): FOLDER must be modules or plugins")
  endif()

  # Packages this one requires: the DEPENDS that are packages themselves.
  set(requires "")
  foreach(dep IN LISTS A_DEPENDS)
    if(TARGET ${dep})
      get_target_property(kind ${dep} MEROVANE_KIND)
      if(kind STREQUAL "package")
        string(APPEND requires "\"${dep}\", ")
      endif()
    endif()
  endforeach()
  set(MEROVANE_PACKAGE_NAME ${name})
  set(MEROVANE_PACKAGE_REQUIRES "${requires}")
  set(MEROVANE_PACKAGE_DESCRIPTION "${A_DESCRIPTION}")
  string(REPLACE "\\" "\\\\" MEROVANE_PACKAGE_DESCRIPTION "${MEROVANE_PACKAGE_DESCRIPTION}")
  string(REPLACE "\"" "\\\"" MEROVANE_PACKAGE_DESCRIPTION "${MEROVANE_PACKAGE_DESCRIPTION}")
  set(MEROVANE_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(gen "${CMAKE_CURRENT_BINARY_DIR}/${name}_PackageDescriptor.cpp")
  configure_file("${MEROVANE_CMAKE_DIR}/PackageDescriptor.cpp.in" "${gen}" @ONLY)

  add_library(${name} SHARED ${A_SOURCES} ${A_RESOURCES} "${gen}")
  _merovane_common(${name})
  _merovane_includes(${name})
  _merovane_link(${name} PlatformClassRegistry ${A_DEPENDS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${outdir}"
    BUILD_RPATH "$ORIGIN;$ORIGIN/..;$ORIGIN/../modules;$ORIGIN/../plugins;${MEROVANE_BIN_DIR};${MEROVANE_BIN_DIR}/modules"
    MEROVANE_KIND package)
  target_link_options(${name} PRIVATE "LINKER:--no-undefined")
endfunction()

function(merovane_add_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "" "SOURCES;DEPENDS;RESOURCES")
  _merovane_check_args(merovane_add_executable ${A_UNPARSED_ARGUMENTS})
  add_executable(${name} ${A_SOURCES} ${A_RESOURCES})
  _merovane_common(${name})
  _merovane_includes(${name})
  _merovane_link(${name} ${A_DEPENDS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${MEROVANE_BIN_DIR}"
    BUILD_RPATH "$ORIGIN;$ORIGIN/modules"
    MEROVANE_KIND program)
endfunction()

# A GoogleTest program, run by ctest. Its main() (MerovaneTestMain) makes a
# QApplication on the offscreen platform. FIXTURES names CTest fixtures the
# test needs (pg: a throwaway PostgreSQL cluster).
function(merovane_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "" "SOURCES;DEPENDS;FIXTURES;LABELS;ENVIRONMENT")
  _merovane_check_args(merovane_add_test ${A_UNPARSED_ARGUMENTS})
  add_executable(${name} ${A_SOURCES})
  _merovane_common(${name})
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  _merovane_link(${name} MerovaneTestMain ${A_DEPENDS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${MEROVANE_TEST_BIN_DIR}"
    BUILD_RPATH "${MEROVANE_BIN_DIR};${MEROVANE_BIN_DIR}/modules;${MEROVANE_BIN_DIR}/plugins")
  target_compile_definitions(${name} PRIVATE
    MEROVANE_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
    MEROVANE_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    MEROVANE_BIN_DIR="${MEROVANE_BIN_DIR}")
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set(env QT_QPA_PLATFORM=offscreen ${A_ENVIRONMENT})
  if(A_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${A_FIXTURES}")
    if("pg" IN_LIST A_FIXTURES)
      list(APPEND env "MEROVANE_TEST_PGHOST=${MEROVANE_PG_SOCKET_DIR}"
                      "MEROVANE_TEST_PGPORT=${MEROVANE_PG_PORT}"
                      "MEROVANE_TEST_PGUSER=${MEROVANE_PG_USER}")
    endif()
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()
