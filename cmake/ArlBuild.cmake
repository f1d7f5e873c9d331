# Compiler set-up shared by every target.

find_program(ARL_CCACHE ccache)
if(ARL_CCACHE)
  # ccache through a script that lets it serve the builds using a
  # precompiled header.
  set(arl_lanceur ${CMAKE_SOURCE_DIR}/cmake/lanceur_compilateur.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${ARL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${arl_lanceur})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${arl_lanceur})
endif()

find_program(ARL_LLD ld.lld)
if(ARL_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# Static libraries as thin archives: they name their objects, which stay in
# the build folder, instead of copying them.
foreach(langage C CXX)
  set(CMAKE_${langage}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${langage}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC collects its own garbage from a 128 MB heap on, doubling it each
  # time: a unit of 1.2 GB then spends a tenth of its time collecting. From
  # 1 GB on, almost no unit collects (a heavy test unit 26.2 s of user time
  # against 28.5 s, at 1.5 GB instead of 1.2); scripts/build runs fewer
  # compilers at once where memory is short. The code it makes is the same.
  add_compile_options(--param=ggc-min-heapsize=1048576)
endif()
# Objects carry no checkout path: a clone elsewhere reuses the compiler cache.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  # -g1 keeps line tables for backtraces while linking much faster than full -g.
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
endif()

if(ARL_SANITIZE)
  # GCC's "undefined" leaves out out-of-range float-to-integer conversions
  # (clang's, in the fuzz build, has them): asked for by name.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Precompiled headers (cmake/pch/, docs/ARCHITECTURE.md): one shared by the
# test programs, one shared by those of the UI libraries, one per UI library.
# Off in the fuzz build (clang) and in scripts/check-unity-off, where each
# file must compile with its own includes.
if(ARL_BUILD_FUZZ)
  set(arl_pch_defaut OFF)
else()
  set(arl_pch_defaut ON)
endif()
option(ARL_PCH "Precompiled headers" ${arl_pch_defaut})

# arl_pch(TARGET KIND): cmake/pch/KIND.h precompiled for TARGET, called after
# its sources' properties are set: the files with options of their own
# (-O3...) compile without it, since a header precompiled under other options
# is refused. The UI libraries' header (widgets) is precompiled once, with the
# libraries' options, by a target of its own (arl_pch_bibli_widgets) that they
# all reuse: the Qt modules their definitions add (QT_NETWORK_LIB,
# QT_CONCURRENT_LIB...) are names its headers never test, so GCC takes it for
# each of them (-Winvalid-pch would say otherwise).
function(arl_pch cible kind)
  if(NOT ARL_PCH OR NOT TARGET ${cible})
    return()
  endif()
  if(kind STREQUAL "widgets")
    set(donneur arl_pch_bibli_widgets)
    if(NOT TARGET ${donneur})
      find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
      add_library(${donneur} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/vide.cpp)
      target_link_libraries(${donneur} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
      target_precompile_headers(${donneur} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${kind}.h)
    endif()
    target_precompile_headers(${cible} REUSE_FROM ${donneur})
  else()
    target_precompile_headers(${cible} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${kind}.h)
  endif()
  get_target_property(sources ${cible} SOURCES)
  foreach(src ${sources})
    get_source_file_property(options ${src} COMPILE_OPTIONS)
    if(options)
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The test programs compile at -Og: a third less compile time than at -O1
# (a heavy unit 33 s against 23 s; about 640 s of CPU for a cold build), for
# about 3 % more test time (their pixel work runs in the libraries, at -O2).
set(ARL_OPTIONS_TESTS -ffp-contract=off)
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
  list(APPEND ARL_OPTIONS_TESTS -Og)
  # Without debug information either: they link without it anyway
  # (arl_tests_sans_debug), and a heavy unit compiles 7 % faster.
  if(NOT ARL_SANITIZE)
    list(APPEND ARL_OPTIONS_TESTS -g0)
  endif()
endif()

# arl_pch_partage(TARGET KIND): cmake/pch/KIND.h for TARGET, precompiled once
# with the test programs' options by a target of its own (arl_pch_KIND) and
# reused: KIND tests for the test programs, tests_widgets for those of the UI
# libraries, widgets for the tools beside the tests. A test program on
# tests_widgets must define what QtTest's headers test (QT_GUI_LIB,
# QT_WIDGETS_LIB, QT_NETWORK_LIB) as arl_pch_tests_widgets does, or GCC
# refuses the header (-Winvalid-pch says so): the others take
# arl_pch(TARGET tests_widgets).
function(arl_pch_partage cible kind)
  if(NOT ARL_PCH OR NOT TARGET ${cible})
    return()
  endif()
  set(donneur arl_pch_${kind})
  if(NOT TARGET ${donneur})
    if(kind STREQUAL "tests")
      set(libs GTest::gmock nlohmann_json::nlohmann_json Qt6::Core)
    elseif(kind STREQUAL "tests_widgets")
      find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network Test)
      set(libs GTest::gmock nlohmann_json::nlohmann_json Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test)
    else()
      find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
      set(libs Qt6::Core Qt6::Gui Qt6::Widgets)
    endif()
    add_library(${donneur} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/vide.cpp)
    target_compile_options(${donneur} PRIVATE ${ARL_OPTIONS_TESTS})
    target_link_libraries(${donneur} PRIVATE ${libs})
    target_precompile_headers(${donneur} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${kind}.h)
  endif()
  target_precompile_headers(${cible} REUSE_FROM ${donneur})
endfunction()

# arl_chemin_relatif(TARGET NAME PATH [NAME PATH...]): compile definitions
# NAME="PATH" of TARGET, PATH (a file or folder of the build or of the sources,
# generator expressions allowed) written relative to TARGET's own folder;
# tests/support/chemin_construction.h makes it absolute at run time. The
# compiled text then names no checkout: a clone in another folder reuses the
# compiler cache.
function(arl_chemin_relatif cible)
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args nom chemin)
    target_compile_definitions(${cible} PRIVATE
      ${nom}="$<PATH:RELATIVE_PATH,${chemin},$<TARGET_FILE_DIR:${cible}>>")
  endwhile()
endfunction()

# arl_qt_test_relatif(): Qt Test's two definitions naming the consumer's build
# and source folders (read only by QFINDTESTDATA, which no test uses) written
# relative to the top build and source folders, for the targets of this folder
# and below: a clone in another folder then reuses the compiler cache.
function(arl_qt_test_relatif)
  find_package(Qt6 QUIET COMPONENTS Test)
  if(TARGET Qt6::Test)
    set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB
      "QT_TESTCASE_BUILDDIR=\"$<PATH:RELATIVE_PATH,$<TARGET_PROPERTY:BINARY_DIR>,${CMAKE_BINARY_DIR}>\""
      "QT_TESTCASE_SOURCEDIR=\"$<PATH:RELATIVE_PATH,$<TARGET_PROPERTY:SOURCE_DIR>,${CMAKE_SOURCE_DIR}>\"")
  endif()
endfunction()

# Test files per unity unit of a test program, at most. Each unit pays once
# for the precompiled header and for the code of the templates its files share
# (GoogleTest, Qt containers): 32 files share that cost where 16 did (two
# units of 16 took 33-39 s, one of 32 27-36 s, at 1.5 GB instead of 1.1), 60
# where 32 did (the engine's tests 97 s of CPU in three units of 59, 110 s in
# six of 32, at up to 2.4 GB a unit). A program's files are spread evenly over
# the fewest units of at most that many: 176 files make three units of 59,
# not two of 60 and one of 56.
set(ARL_UNITY_LOT_TESTS 60 CACHE STRING "Test files per unity unit, at most")
# Test files compiled on their own: a file-local helper of theirs has the
# name of another's in the same unit.
set(ARL_TESTS_HORS_UNITE
  ${CMAKE_SOURCE_DIR}/tests/ai/passe_detail_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/engine/render/render_camera_stages_test.cpp)

# Library files per unity unit. Units of 48 compile the libraries in a
# quarter less processor time than units of 12 (886 s against 676 s for a
# cold build: their Qt and library headers and the inline code those bring
# are compiled once instead of four times), at up to 1.5 GB a unit. The
# engine's units stay at 12: a one-line change there rebuilds in seconds.
set(ARL_UNITY_LOT_LIBS 48 CACHE STRING "Library files per unity unit")
set(ARL_UNITY_LOT_MOTEUR 12 CACHE STRING "Engine library files per unity unit")

# arl_library(NAME DIR [DEPS ...] [EXTRA_SOURCES ...] [ENGINE])
# A static library from every .cpp of DIR (not recursive). ENGINE turns off
# contraction of multiply-adds: the engine's numbers are specified exactly.
function(arl_library name)
  cmake_parse_arguments(A "ENGINE" "DIR" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT srcs AND NOT A_EXTRA_SOURCES)
    return()  # a folder whose first sources have not landed yet
  endif()
  add_library(${name} STATIC ${srcs} ${A_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(A_ENGINE)
    target_compile_options(${name} PRIVATE -ffp-contract=off)
  endif()
  if(ARL_UNITY)
    if(A_ENGINE)
      set(lot ${ARL_UNITY_LOT_MOTEUR})
    else()
      set(lot ${ARL_UNITY_LOT_LIBS})
    endif()
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${lot})
  endif()
endfunction()

# The real test files; tests skip, with a message, what this folder lacks
# (-DARL_TESTDATA_DIR=/absent checks that every one of them does).
# Resolved, so that checkouts side by side compile the same text and share the
# compiler cache.
get_filename_component(arl_testdata_defaut "${CMAKE_SOURCE_DIR}/../shared/testdata" REALPATH)
set(ARL_TESTDATA_DIR "${arl_testdata_defaut}" CACHE PATH "Folder of the real test files")

# arl_test(NAME DIR LIBS... [EXCLUDE sub-folders...] [PCH_WIDGETS|PCH_PROPRE] [PROCESSUS_PAR_SUITE]
#          [ENVIRONMENT VAR=value...]):
# one GoogleTest executable from every *_test.cpp under DIR (recursive, less
# the sub-folders of EXCLUDE, which have executables of their own), each test
# registered with CTest and labelled with the library (ctest -L engine).
# PCH_WIDGETS: it reuses the UI test programs' precompiled header;
# PCH_PROPRE: it precompiles that header for itself (its Qt modules differ).
# ENVIRONMENT: set for each of its tests (a library's switches that shorten
# its fixed waits). PROCESSUS_PAR_SUITE: no short suites share a process.
function(arl_test name)
  cmake_parse_arguments(A "PCH_WIDGETS;PCH_PROPRE;PROCESSUS_PAR_SUITE" "DIR" "LIBS;EXCLUDE;ENVIRONMENT" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*_test.cpp)
  foreach(sub ${A_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${A_DIR}/${sub}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/fin_des_taches.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vt_ui_tasks Qt6::Core GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ARL_OPTIONS_TESTS})
  target_compile_definitions(${name} PRIVATE
    ARL_TESTDATA_DIR="${ARL_TESTDATA_DIR}")
  if(ARL_UNITY)
    set(nombre 0)
    foreach(src ${srcs})
      if(src IN_LIST ARL_TESTS_HORS_UNITE)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      else()
        math(EXPR nombre "${nombre} + 1")
      endif()
    endforeach()
    # The fewest units of at most ARL_UNITY_LOT_TESTS files, filled evenly.
    math(EXPR unites "(${nombre} + ${ARL_UNITY_LOT_TESTS}) / ${ARL_UNITY_LOT_TESTS}")
    math(EXPR lot "(${nombre} + 1 + ${unites} - 1) / ${unites}")
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${lot})
  endif()
  if(A_PCH_PROPRE OR A_PCH_WIDGETS)
    # The shared header is compiled with these modules' definitions: a
    # consumer without one of them would not use it.
    target_link_libraries(${name} PRIVATE Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Test)
  endif()
  if(A_PCH_PROPRE)
    arl_pch(${name} tests_widgets)
  elseif(A_PCH_WIDGETS)
    arl_pch_partage(${name} tests_widgets)
  else()
    arl_pch_partage(${name} tests)
  endif()
  string(REGEX REPLACE "^vt_(.*)_tests$" "\\1" etiquette ${name})
  set(par_suite)
  if(A_PROCESSUS_PAR_SUITE)
    set(par_suite PROCESSUS_PAR_SUITE)
  endif()
  if(A_ENVIRONMENT)
    arl_discover_suites(${name} ${par_suite} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${etiquette} ENVIRONMENT "${A_ENVIRONMENT}")
  else()
    arl_discover_suites(${name} ${par_suite} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${etiquette})
  endif()
endfunction()

# arl_tests_sans_debug(DIRS...): the programs of these folders link without
# their debug sections (half the link time, a quarter of the size; failures
# name their lines through __FILE__ and __LINE__, backtraces through the
# symbol table). Programs built under a sanitizer keep them for its reports.
function(arl_tests_sans_debug)
  if(ARL_SANITIZE)
    return()
  endif()
  foreach(dossier ${ARGN})
    get_directory_property(cibles DIRECTORY ${dossier} BUILDSYSTEM_TARGETS)
    foreach(cible ${cibles})
      get_target_property(type ${cible} TYPE)
      get_target_property(liens ${cible} LINK_OPTIONS)
      if(type STREQUAL "EXECUTABLE" AND NOT "${liens}" MATCHES "-fsanitize")
        target_link_options(${cible} PRIVATE -Wl,--strip-debug)
      endif()
    endforeach()
  endforeach()
endfunction()
