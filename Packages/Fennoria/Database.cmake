# The database parts of the application core: the database module with its
# login, the managed local database, row objects, the background query
# thread, neighbours and the event log, splash and sport descriptor, and the
# SQL scripts installed beside the program.
target_sources(Fennoria PRIVATE
  src/DbAccess.cpp
  src/PgClientTools.cpp
  src/ManagedLocalDatabase.cpp
  src/PgPassFile.cpp
  src/FennoriaPeer.cpp
  src/SportQueryThread.cpp
  src/SportEventLog.cpp
  src/SportSplashThreadUnit.cpp
  src/SportInfo.cpp
  src/FennoriaTools.cpp
  src/DBLoginFormUnit.cpp
  src/SportMessageDlgFormUnit.cpp)
target_link_libraries(Fennoria PUBLIC Qt6::Sql)

# Data/SQL/*.sql -> bin/Data/SQL, so the program finds its scripts beside itself.
file(GLOB _sql_scripts CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Data/SQL/*.sql")
set(_sql_outputs "")
foreach(_script IN LISTS _sql_scripts)
  get_filename_component(_name "${_script}" NAME)
  set(_out "${MEROVANE_DATA_DIR}/SQL/${_name}")
  add_custom_command(OUTPUT "${_out}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_script}" "${_out}"
    DEPENDS "${_script}" VERBATIM)
  list(APPEND _sql_outputs "${_out}")
endforeach()
add_custom_target(MerovaneSqlScripts ALL DEPENDS ${_sql_outputs})
add_dependencies(Fennoria MerovaneSqlScripts)

merovane_add_test(FennoriaDbTests
  SOURCES
    tests/DbTestFixture.cpp
    tests/DbAccessTest.cpp
    tests/PgPassFileTest.cpp
    tests/FennoriaToolsTest.cpp
    tests/FennoriaPeerTest.cpp
    tests/SportDataModuleUnitTest.cpp
    tests/ManagedLocalDatabaseTest.cpp
    tests/SportQueryThreadTest.cpp
    tests/DBLoginFormUnitTest.cpp
    tests/SportEventLogTest.cpp
    tests/SportNeighborsTest.cpp
    tests/SportMessageDlgFormUnitTest.cpp
  DEPENDS Fennoria
  FIXTURES pg)

# Benchmark of the write paths on the managed local database (not a test:
# run build/tests/FennoriaDbBenchmark by hand).
add_executable(FennoriaDbBenchmark tests/FennoriaPeerBenchmark.cpp)
target_link_libraries(FennoriaDbBenchmark PRIVATE Fennoria)
target_compile_definitions(FennoriaDbBenchmark PRIVATE MEROVANE_BIN_DIR="${MEROVANE_BIN_DIR}")
set_target_properties(FennoriaDbBenchmark PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${MEROVANE_TEST_BIN_DIR}"
  BUILD_RPATH "${MEROVANE_BIN_DIR}"
  AUTOMOC ON)

# A second program that uses the managed local database (for its tests).
add_executable(LocalDatabaseUser tests/LocalDatabaseUser.cpp)
target_link_libraries(LocalDatabaseUser PRIVATE Fennoria)
set_target_properties(LocalDatabaseUser PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${MEROVANE_TEST_BIN_DIR}"
  BUILD_RPATH "${MEROVANE_BIN_DIR}")
add_dependencies(FennoriaDbTests LocalDatabaseUser)
target_compile_definitions(FennoriaDbTests PRIVATE MEROVANE_LOCAL_DB_USER="$<TARGET_FILE:LocalDatabaseUser>")
