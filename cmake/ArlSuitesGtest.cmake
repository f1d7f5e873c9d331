# One CTest test per gtest suite, found when the tests run (as
# gtest_discover_tests does in PRE_TEST mode, whose arguments it takes): a
# suite's tests share one process, which spares a program start per test.
#
#   arl_discover_suites(<target> [TEST_PREFIX p] [TEST_FILTER f]
#                       [DISCOVERY_TIMEOUT s] [PROPERTIES ...])
#
# Each suite runs as <prefix><Suite> with --gtest_filter=<Suite>.* (or the
# list of its tests the filter keeps); a suite of tests/suites_par_test.txt
# runs as <prefix><Suite>.<Test>, one process per test. A suite whose tests all skip shows as
# skipped; one with some skipped and some passed passes. Each DISABLED_ test
# keeps its own entry, disabled, as gtest_discover_tests gives it.
#
# The short suites (those tests/durees_tests.txt does not list) share a
# process: up to ARL_SUITES_PAR_LOT of them in a row in the program's order
# run as one test, <prefix><A>+<B>+..., so `ctest -R <B>` still finds it. A
# process start is a third of a short suite's time. PROCESSUS_PAR_SUITE
# keeps one process per suite in a program whose suites make different
# application objects (the first one made decides for the process).

set(ARL_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ArlSuitesGtestAjout.cmake)
# Suites whose tests keep a process each (the file says why).
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/suites_par_test.txt ARL_SUITES_PAR_TEST REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/suites_par_test.txt)
option(ARL_TEST_PAR_PROCESSUS "One CTest test, in a process of its own, per gtest test" OFF)
set(ARL_SUITES_PAR_LOT 10 CACHE STRING "Short gtest suites run in one process, at most")
# The suites long enough to keep a process of their own: those with a time.
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/durees_tests.txt ARL_SUITES_LONGUES REGEX "^[0-9]")
list(TRANSFORM ARL_SUITES_LONGUES REPLACE "^[0-9.]+ +" "")

function(arl_discover_suites cible)
  # The gallery job's ThreadSanitizer build runs each test alone.
  if(ARL_TEST_PAR_PROCESSUS OR ARL_TSAN_GALERIE)
    gtest_discover_tests(${cible} ${ARGN})
    return()
  endif()
  cmake_parse_arguments(_ "PROCESSUS_PAR_SUITE" "TEST_PREFIX;DISCOVERY_TIMEOUT;DISCOVERY_MODE" "TEST_FILTER;PROPERTIES" ${ARGN})
  set(lot ${ARL_SUITES_PAR_LOT})
  if(__PROCESSUS_PAR_SUITE OR __TEST_FILTER)
    set(lot 1)
  endif()
  if(NOT __DISCOVERY_TIMEOUT)
    set(__DISCOVERY_TIMEOUT 5)
  endif()
  get_property(compteur TARGET ${cible} PROPERTY ARL_SUITES_COMPTEUR)
  if(NOT compteur)
    set(compteur 0)
  endif()
  math(EXPR compteur "${compteur} + 1")
  set_property(TARGET ${cible} PROPERTY ARL_SUITES_COMPTEUR ${compteur})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${cible}[suites${compteur}]")
  set(tests "${base}_tests.cmake")
  set(exe "$<TARGET_FILE:${cible}>")
  string(CONCAT contenu
    "if(EXISTS \"${exe}\")\n"
    "  if(NOT EXISTS \"${tests}\" OR\n"
    "     NOT \"${tests}\" IS_NEWER_THAN \"${exe}\" OR\n"
    "     NOT \"${tests}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT \"${tests}\" IS_NEWER_THAN \"${ARL_SUITES_SCRIPT}\")\n"
    "    include(\"${ARL_SUITES_SCRIPT}\")\n"
    "    arl_suites_ajout(\n"
    "      EXECUTABLE [==[${exe}]==]\n"
    "      WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "      PREFIX [==[${__TEST_PREFIX}]==]\n"
    "      FILTER [==[${__TEST_FILTER}]==]\n"
    "      PROPERTIES [==[${__PROPERTIES}]==]\n"
    "      PAR_TEST [==[${ARL_SUITES_PAR_TEST}]==]\n"
    "      LONGUES [==[${ARL_SUITES_LONGUES}]==]\n"
    "      LOT ${lot}\n"
    "      TIMEOUT [==[${__DISCOVERY_TIMEOUT}]==]\n"
    "      FICHIER [==[${tests}]==])\n"
    "  endif()\n"
    "  include(\"${tests}\")\n"
    "  # Two programs with one suite name would share one test name.\n"
    "  foreach(arl_nom IN LISTS arl_suites_noms)\n"
    "    get_property(arl_deja GLOBAL PROPERTY \"arl_suite:\${arl_nom}\" SET)\n"
    "    if(arl_deja)\n"
    "      add_test(\"suite name in two programs: \${arl_nom}\" \"${CMAKE_COMMAND}\" -E false)\n"
    "    endif()\n"
    "    set_property(GLOBAL PROPERTY \"arl_suite:\${arl_nom}\" ${cible})\n"
    "  endforeach()\n"
    "else()\n"
    "  add_test(${cible}_NOT_BUILT ${cible}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${contenu}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# Each test of tests/durees_tests.txt gets its seconds as its COST, so that
# CTest starts the longest first even without figures of its own from an
# earlier run. Called once, after the last test of the folder is defined: the
# tests defined now get it at once, the suites listed when ctest starts get it
# from a file ctest reads after theirs (a name not defined is ignored there).
set(ARL_DUREES_TESTS_FICHIER ${CMAKE_SOURCE_DIR}/tests/durees_tests.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARL_DUREES_TESTS_FICHIER})
function(arl_couts_tests)
  file(STRINGS ${ARL_DUREES_TESTS_FICHIER} lignes REGEX "^[0-9]")
  set(contenu "")
  foreach(ligne IN LISTS lignes)
    if(NOT ligne MATCHES "^([0-9.]+) +([^ ]+)$")
      message(FATAL_ERROR "tests/durees_tests.txt: not \"<seconds> <test>\": ${ligne}")
    endif()
    set(cout "${CMAKE_MATCH_1}")
    set(nom "${CMAKE_MATCH_2}")
    if(TEST "${nom}")
      set_tests_properties("${nom}" PROPERTIES COST ${cout})
    else()
      string(APPEND contenu "set_tests_properties([=[${nom}]=] PROPERTIES COST ${cout})\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/durees_tests.cmake" CONTENT "${contenu}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/durees_tests.cmake")
endfunction()
