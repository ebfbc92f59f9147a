# Qt and standard headers most units include. Parsing them was about half of a unit's compile time,
# so each library of widgets and each test folder precompiles them once. That pays while a few
# compilers run at once (two or four: the build a fifth shorter); with eight at once on a virtual
# machine, mapping the large headers into every compiler made the whole build 40% longer. So it is
# on by default where the build runs at most four compilers (HALDEN_JOBS, else the processors this
# process may use), and HALDEN_PCH chooses either way.
if("$ENV{HALDEN_JOBS}" MATCHES "^[0-9]+$")
  set(halden_jobs $ENV{HALDEN_JOBS})
else()
  execute_process(COMMAND nproc OUTPUT_VARIABLE halden_jobs OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(halden_jobs MATCHES "^[0-9]+$" AND halden_jobs LESS_EQUAL 4)
  set(halden_pch_default ON)
else()
  set(halden_pch_default OFF)
endif()
option(HALDEN_PCH "Precompile the common headers" ${halden_pch_default})
set(HALDEN_PCH_HEADERS
    <algorithm> <functional> <memory> <optional> <vector>
    <QAction> <QApplication> <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDialog> <QDir>
    <QFile> <QFileInfo> <QHBoxLayout> <QHash> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QList>
    <QMenu> <QObject> <QPainter> <QPointer> <QPushButton> <QRegularExpression> <QSettings> <QString>
    <QStringList> <QTimer> <QVBoxLayout> <QVariant> <QWidget>)

# halden_library(<name> [DEPS ...]): a library of every .cpp/.h under the current folder
# (recursively), so new units need no CMake edit.
function(halden_library name)
  cmake_parse_arguments(HL "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|qrc)$")
  if(srcs)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    # Shared: each of the many test programs links the stack instead of carrying a copy of it with
    # its debug information (about 150 MB a program, enough to fill a small CI disk).
    add_library(${name} SHARED ${all})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${HL_DEPS})
    list(FILTER srcs INCLUDE REGEX "\\.cpp$")
    list(LENGTH srcs nsrcs)
    # A library of a few units would spend more on its header than its units save.
    if(HALDEN_PCH AND "Qt6::Widgets" IN_LIST HL_DEPS AND nsrcs GREATER_EQUAL 8)
      target_precompile_headers(${name} PRIVATE ${HALDEN_PCH_HEADERS})
    endif()
  else()
    # A folder whose first unit has not arrived yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${HL_DEPS})
  endif()
endfunction()

# The text of a test source and of the fixtures of its folder it includes (and theirs), for the labels.
function(halden_test_text file out)
  set(todo ${file})
  set(seen "")
  set(text "")
  while(todo)
    list(POP_FRONT todo f)
    if(f IN_LIST seen OR NOT EXISTS ${f})
      continue()
    endif()
    list(APPEND seen ${f})
    file(READ ${f} t)
    string(APPEND text "${t}")
    string(REGEX MATCHALL "#include \"[A-Za-z0-9_]+_fixture\\.h\"" local "${t}")
    foreach(inc ${local})
      string(REGEX REPLACE "#include \"([A-Za-z0-9_]+_fixture)\\.h\"" "\\1" stem "${inc}")
      list(APPEND todo ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.h ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.cpp)
    endforeach()
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The headers a test folder precompiles: the common ones, the test frameworks', and the project
# headers that at least a third of its test sources include.
function(halden_test_pch tests out)
  set(headers ${HALDEN_PCH_HEADERS} <gtest/gtest.h> <QTest>)
  list(LENGTH tests ntests)
  set(names "")
  foreach(t ${tests})
    file(STRINGS ${t} lines REGEX "^#include \"[^\"]+\"")
    set(seen "")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" h "${line}")
      if(h IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${h})
      if(NOT DEFINED count_${h})
        set(count_${h} 0)
        list(APPEND names ${h})
      endif()
      math(EXPR count_${h} "${count_${h}} + 1")
    endforeach()
  endforeach()
  foreach(h ${names})
    math(EXPR times3 "${count_${h}} * 3")
    if(times3 LESS ntests)
      continue()
    endif()
    # The libraries' headers and the server fixture's only: a precompiled header counts as a system
    # header, so a fixture's warnings would go unseen (the libraries' and the server fixture's are
    # seen where their own sources compile), and a generated one (a moc file) belongs to one program.
    if(h MATCHES "^(platform|foundation|data|controls|forms|views|comms|tools|app)/|^tests/support/ServerFixture\\.h$"
       AND EXISTS ${CMAKE_SOURCE_DIR}/${h})
      list(APPEND headers ${CMAKE_SOURCE_DIR}/${h})
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# halden_tests(LIBS ...): one test program per test_*.cpp file in the folder. The folder's fixtures
# (*_fixture.cpp) are built once into a library the programs share. Labels: db (uses a database
# server), gui (shows widgets), road (test_Road*: the firm's day), else unit.
function(halden_tests)
  cmake_parse_arguments(HT "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.h)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix ${rel})
  set(fixtures "")
  set(helper_srcs ${helpers})
  list(FILTER helper_srcs INCLUDE REGEX "\\.cpp$")
  if(helper_srcs)
    set(fixtures halden_${prefix}_fixtures)
    add_library(${fixtures} STATIC ${helpers})
    target_link_libraries(${fixtures} PUBLIC halden_testmain ${HT_LIBS})
  endif()
  # One precompiled header for the folder, built by its fixtures (or its first program) and reused
  # by the rest: all have the same flags. A folder of one or two programs would gain nothing.
  list(LENGTH tests ntests)
  set(use_pch OFF)
  if(HALDEN_PCH AND ntests GREATER 2)
    set(use_pch ON)
  endif()
  set(pch_owner "")
  if(use_pch)
    halden_test_pch("${tests}" pch)
    if(fixtures)
      set(pch_owner ${fixtures})
      target_precompile_headers(${fixtures} PRIVATE ${pch})
    endif()
  endif()
  foreach(t ${tests})
    get_filename_component(tn ${t} NAME_WE)
    set(exe ${prefix}_${tn})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE halden_testmain ${fixtures} ${HT_LIBS})
    if(use_pch)
      if(pch_owner)
        target_precompile_headers(${exe} REUSE_FROM ${pch_owner})
      else()
        set(pch_owner ${exe})
        target_precompile_headers(${exe} PRIVATE ${pch})
      endif()
    endif()
    # Most programs declare no class of their own for moc: they skip its scan and its (empty) unit.
    file(READ ${t} own)
    if(NOT own MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      set_target_properties(${exe} PROPERTIES AUTOMOC OFF)
    elseif(use_pch)
      # The moc unit is empty (the source includes its moc output): loading the header there cost
      # more than all the rest of the moc units together.
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${exe}_autogen/mocs_compilation.cpp
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    halden_test_text(${t} text)
    set(labels "")
    if(text MATCHES "tests/support/ServerFixture\\.h|TLocalServer::")
      list(APPEND labels db)
    endif()
    if(text MATCHES "#include [<\"](QWidget|QDialog|QLineEdit|QLabel|QComboBox|QPushButton|QMainWindow|QTest|controls/|forms/|views/)"
       OR text MATCHES "QTest::")
      list(APPEND labels gui)
    endif()
    # The firm's day driven through the program's own windows (test_Road*.cpp): ctest -L road.
    if(tn MATCHES "^test_Road")
      list(APPEND labels road)
    endif()
    if(NOT labels)
      set(labels unit)
    endif()
    # A program whose source names why it may fail once without a fault of the code ("// Retry:
    # <cause>") is the only kind ./test.sh runs a second time.
    if(text MATCHES "\n// Retry: [^\n]+")
      list(APPEND labels retry)
    endif()
    # The test entry (tests/testmain) ends with 77 when tests were skipped: ctest says "Not Run".
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600 LABELS "${labels}"
                                           SKIP_RETURN_CODE 77)
    # The system database of the shared server is one for the whole run: programs whose database
    # object reads or writes its rows (their sources name its tables or units) take turns.
    set(system_db_re [[SystemDB\\?"|SystemDB\.|ApplicationActivities|ConfigurationSettings|TvqMemIni|uSystemDB\.h|uMemIni\.h|uSystemSettings\.h]])
    if(text MATCHES "${system_db_re}" AND text MATCHES "DBObject\\(\\)")
      set_tests_properties(${exe} PROPERTIES RESOURCE_LOCK shared_system_database)
    endif()
  endforeach()
endfunction()
